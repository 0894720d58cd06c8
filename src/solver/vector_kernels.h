// Inner loops of the skyline factorisation and solution.
#pragma once

namespace quarzel {

// sum_k a[k] b[k], k < n, accumulated in eight partial sums (s[k mod 8], the last n mod 8
// terms in s[0], s[1], ...) that are combined pairwise at the end. The order of the additions is
// fixed by the code, not by the vector width the processor offers, so every machine and every
// thread gets the same bits.
double dot_partial_sums(const double* a, const double* b, long n);

// The same sums for two and three rows a[g] against one b: out[g] is bit for bit
// dot_partial_sums(a[g], b, n), while b is read once for all of them.
void dot2_partial_sums(const double* const a[2], const double* b, long n, double out[2]);
void dot3_partial_sums(const double* const a[3], const double* b, long n, double out[3]);

// y[k] -= a * x[k], k < n.
void axpy_minus(double* y, double a, const double* x, long n);

}  // namespace quarzel
