#include "solver/vector_kernels.h"

namespace quarzel {

// One clone per instruction set; contractions are off, so all clones round alike.
__attribute__((target_clones("avx2", "default")))
double dot_partial_sums(const double* a, const double* b, long n) {
  constexpr int lanes = 16;
  double s[lanes] = {};
  long k = 0;
  for (; k + lanes <= n; k += lanes)
    for (int j = 0; j < lanes; j++) s[j] += a[k + j] * b[k + j];
  for (int j = 0; k + j < n; j++) s[j] += a[k + j] * b[k + j];
  for (int width = lanes / 2; width > 0; width /= 2)
    for (int j = 0; j < width; j++) s[j] += s[j + width];
  return s[0];
}

__attribute__((target_clones("avx2", "default")))
void axpy_minus(double* y, double a, const double* x, long n) {
  for (long k = 0; k < n; k++) y[k] -= a * x[k];
}

}  // namespace quarzel
