// Inner loops of the skyline factorisation and solution.
#pragma once

namespace quarzel {

// sum_k a[k] b[k], k < n, accumulated in sixteen partial sums (s[k mod 16]) that are combined
// pairwise at the end. The order of the additions is fixed by the code, not by the vector width
// the processor offers, so every machine and every thread gets the same bits.
double dot_partial_sums(const double* a, const double* b, long n);

// y[k] -= a * x[k], k < n.
void axpy_minus(double* y, double a, const double* x, long n);

}  // namespace quarzel
