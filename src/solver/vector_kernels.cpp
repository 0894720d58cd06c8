#include "solver/vector_kernels.h"

#include <algorithm>

namespace quarzel {

namespace {

// Four doubles added and multiplied lane by lane (exact IEEE operations on every target).
typedef double v4d __attribute__((vector_size(32), aligned(8), may_alias));

constexpr int lanes = 8;

typedef long long v4i __attribute__((vector_size(32)));

// The last n mod 8 terms into the first lanes, then lanes j += j + 4, j += j + 2, j += j + 1.
// Only whole vectors are touched (no lane subscripts), so the sums stay in registers.
__attribute__((always_inline)) inline double close_lanes(v4d low, v4d high, const double* a,
                                                         const double* b, long k, long n) {
  double tail[lanes] = {};
  for (int j = 0; k + j < n; j++) tail[j] = a[k + j] * b[k + j];
  const v4d v = (low + *reinterpret_cast<const v4d*>(tail)) +
                (high + *reinterpret_cast<const v4d*>(tail + 4));
  const v4d w = v + __builtin_shuffle(v, v4i{2, 3, 0, 1});
  const v4d x = w + __builtin_shuffle(w, v4i{1, 0, 3, 2});
  return x[0];
}

}  // namespace

// One clone per instruction set; contractions are off, so all clones round alike. Each row keeps
// its partial sums in two four-lane registers (lanes 0-3 and 4-7).
__attribute__((target_clones("avx2", "default"))) double dot_partial_sums(const double* a,
                                                                          const double* b, long n) {
  v4d l0{0, 0, 0, 0}, h0 = l0;
  long k = 0;
  for (; k + lanes <= n; k += lanes) {
    l0 += *reinterpret_cast<const v4d*>(a + k) * *reinterpret_cast<const v4d*>(b + k);
    h0 += *reinterpret_cast<const v4d*>(a + k + 4) * *reinterpret_cast<const v4d*>(b + k + 4);
  }
  return close_lanes(l0, h0, a, b, k, n);
}

__attribute__((target_clones("avx2", "default"))) void dot_lanes(const double* a, const double* b,
                                                                 long n8, double partial[8]) {
  v4d l0{0, 0, 0, 0}, h0 = l0;
  for (long k = 0; k + lanes <= n8; k += lanes) {
    l0 += *reinterpret_cast<const v4d*>(a + k) * *reinterpret_cast<const v4d*>(b + k);
    h0 += *reinterpret_cast<const v4d*>(a + k + 4) * *reinterpret_cast<const v4d*>(b + k + 4);
  }
  *reinterpret_cast<v4d*>(partial) = l0;
  *reinterpret_cast<v4d*>(partial + 4) = h0;
}

__attribute__((target_clones("avx2", "default"))) double dot_lanes_close(const double partial[8],
                                                                         const double* a,
                                                                         const double* b, long k,
                                                                         long n) {
  v4d l0 = *reinterpret_cast<const v4d*>(partial), h0 = *reinterpret_cast<const v4d*>(partial + 4);
  for (; k + lanes <= n; k += lanes) {
    l0 += *reinterpret_cast<const v4d*>(a + k) * *reinterpret_cast<const v4d*>(b + k);
    h0 += *reinterpret_cast<const v4d*>(a + k + 4) * *reinterpret_cast<const v4d*>(b + k + 4);
  }
  return close_lanes(l0, h0, a, b, k, n);
}

__attribute__((target_clones("avx2", "default"))) void dot2_partial_sums(const double* const a[2],
                                                                         const double* b, long n,
                                                                         double out[2]) {
  const double *a0 = a[0], *a1 = a[1];
  v4d l0{0, 0, 0, 0}, h0 = l0, l1 = l0, h1 = l0;
  long k = 0;
  for (; k + lanes <= n; k += lanes) {
    const v4d bl = *reinterpret_cast<const v4d*>(b + k),
              bh = *reinterpret_cast<const v4d*>(b + k + 4);
    l0 += *reinterpret_cast<const v4d*>(a0 + k) * bl;
    h0 += *reinterpret_cast<const v4d*>(a0 + k + 4) * bh;
    l1 += *reinterpret_cast<const v4d*>(a1 + k) * bl;
    h1 += *reinterpret_cast<const v4d*>(a1 + k + 4) * bh;
  }
  out[0] = close_lanes(l0, h0, a0, b, k, n);
  out[1] = close_lanes(l1, h1, a1, b, k, n);
}

__attribute__((target_clones("avx2", "default"))) void dot3_partial_sums(const double* const a[3],
                                                                         const double* b, long n,
                                                                         double out[3]) {
  const double *a0 = a[0], *a1 = a[1], *a2 = a[2];
  v4d l0{0, 0, 0, 0}, h0 = l0, l1 = l0, h1 = l0, l2 = l0, h2 = l0;
  long k = 0;
  for (; k + lanes <= n; k += lanes) {
    const v4d bl = *reinterpret_cast<const v4d*>(b + k),
              bh = *reinterpret_cast<const v4d*>(b + k + 4);
    l0 += *reinterpret_cast<const v4d*>(a0 + k) * bl;
    h0 += *reinterpret_cast<const v4d*>(a0 + k + 4) * bh;
    l1 += *reinterpret_cast<const v4d*>(a1 + k) * bl;
    h1 += *reinterpret_cast<const v4d*>(a1 + k + 4) * bh;
    l2 += *reinterpret_cast<const v4d*>(a2 + k) * bl;
    h2 += *reinterpret_cast<const v4d*>(a2 + k + 4) * bh;
  }
  out[0] = close_lanes(l0, h0, a0, b, k, n);
  out[1] = close_lanes(l1, h1, a1, b, k, n);
  out[2] = close_lanes(l2, h2, a2, b, k, n);
}

// Register values of the tile (loads and stores go through the unaligned v4d): a local of the
// may_alias type would be kept in memory.
typedef double v4r __attribute__((vector_size(32)));

__attribute__((target_clones("avx2", "default"))) void tile_product_add(const double* __restrict a,
                                                                        const double* __restrict b,
                                                                        long n,
                                                                        double* __restrict acc) {
  // Column halves 0-3 and 4-7 of the four rows: eight registers, each lane one entry's sum.
  const v4d* in = reinterpret_cast<const v4d*>(acc);
  v4r l0 = in[0], h0 = in[1], l1 = in[2], h1 = in[3], l2 = in[4], h2 = in[5], l3 = in[6],
      h3 = in[7];
  for (long k = 0; k < n; k++) {
    const v4r bl = *reinterpret_cast<const v4d*>(b + 8 * k);
    const v4r bh = *reinterpret_cast<const v4d*>(b + 8 * k + 4);
    const double a0 = a[4 * k], a1 = a[4 * k + 1], a2 = a[4 * k + 2], a3 = a[4 * k + 3];
    l0 += a0 * bl;
    h0 += a0 * bh;
    l1 += a1 * bl;
    h1 += a1 * bh;
    l2 += a2 * bl;
    h2 += a2 * bh;
    l3 += a3 * bl;
    h3 += a3 * bh;
  }
  *reinterpret_cast<v4d*>(acc) = l0;
  *reinterpret_cast<v4d*>(acc + 4) = h0;
  *reinterpret_cast<v4d*>(acc + 8) = l1;
  *reinterpret_cast<v4d*>(acc + 12) = h1;
  *reinterpret_cast<v4d*>(acc + 16) = l2;
  *reinterpret_cast<v4d*>(acc + 20) = h2;
  *reinterpret_cast<v4d*>(acc + 24) = l3;
  *reinterpret_cast<v4d*>(acc + 28) = h3;
}

__attribute__((target_clones("avx2", "default"))) void axpy_plus(double* y, double a,
                                                                 const double* x, long n) {
  for (long k = 0; k < n; k++) y[k] += a * x[k];
}

__attribute__((target_clones("avx2", "default"))) void axpy_minus(double* y, double a,
                                                                  const double* x, long n) {
  for (long k = 0; k < n; k++) y[k] -= a * x[k];
}

namespace {

// y[k] = (y[k] - a0 x0[k]) - a1 x1[k]: the same two roundings per entry as two axpy_minus calls.
__attribute__((target_clones("avx2", "default"))) void axpy2_minus(double* __restrict y, double a0,
                                                                   const double* __restrict x0,
                                                                   double a1,
                                                                   const double* __restrict x1,
                                                                   long n) {
  for (long k = 0; k < n; k++) y[k] = (y[k] - a0 * x0[k]) - a1 * x1[k];
}

}  // namespace

void axpy_pair_minus(double* y, long end, long s0, double a0, const double* x0, long s1, double a1,
                     const double* x1) {
  // Entries below the later start get one update only, so their order does not matter.
  const long lo = std::min(std::max(s0, s1), end);
  if (s0 < lo) axpy_minus(y + s0, a0, x0, lo - s0);
  if (s1 < lo) axpy_minus(y + s1, a1, x1, lo - s1);
  if (lo < end) axpy2_minus(y + lo, a0, x0 + (lo - s0), a1, x1 + (lo - s1), end - lo);
}

}  // namespace quarzel
