// Inner loops of the skyline factorisation and solution.
#pragma once

namespace quarzel {

// sum_k a[k] b[k], k < n, accumulated in eight partial sums (s[k mod 8], the last n mod 8
// terms in s[0], s[1], ...) that are combined pairwise at the end. The order of the additions is
// fixed by the code, not by the vector width the processor offers, so every machine and every
// thread gets the same bits.
double dot_partial_sums(const double* a, const double* b, long n);

// dot_partial_sums in two parts: dot_lanes leaves the eight partial sums of the first n8 terms
// (n8 a multiple of 8) in `partial`; dot_lanes_close(partial, a, b, n8, n) adds the terms n8 ...
// n - 1 and combines them, bit for bit dot_partial_sums(a, b, n). The first part can be done
// early, as soon as its terms are known.
void dot_lanes(const double* a, const double* b, long n8, double partial[8]);
double dot_lanes_close(const double partial[8], const double* a, const double* b, long n8, long n);

// The same sums for two and three rows a[g] against one b: out[g] is bit for bit
// dot_partial_sums(a[g], b, n), while b is read once for all of them.
void dot2_partial_sums(const double* const a[2], const double* b, long n, double out[2]);
void dot3_partial_sums(const double* const a[3], const double* b, long n, double out[3]);

// Register tile of the blocked factorisation: acc[8 r + t] (r < 4 rows, t < 8 columns) +=
// a[4 k + r] * b[8 k + t] for k = 0 ... n - 1 in that order, each entry one running sum (no
// partial sums), so that the result does not depend on where a sum is cut into tiles.
void tile_product_add(const double* a, const double* b, long n, double acc[32]);

// y[k] += a * x[k], k < n.
void axpy_plus(double* y, double a, const double* x, long n);

// y[k] -= a * x[k], k < n.
void axpy_minus(double* y, double a, const double* x, long n);

// Two row updates of one vector, first y[k] -= a0 * x0[k] over k = s0 ... end - 1, then
// y[k] -= a1 * x1[k] over k = s1 ... end - 1 (x0, x1 point at their entry for s0, s1): bit for
// bit the two axpy_minus calls, while y is loaded and stored once where both reach. Consecutive
// rows of a triangular solve overlap shifted by one entry, so one axpy after the other reloads
// what the last one has just stored, misaligned, which stalls the processor.
void axpy_pair_minus(double* y, long end, long s0, double a0, const double* x0, long s1, double a1,
                     const double* x1);

}  // namespace quarzel
