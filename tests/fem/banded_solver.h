// A symmetric band solver for the tests: the supported model's free DOFs assembled into band
// storage and solved by LDL^T, so that beams of a few thousand DOFs solve in milliseconds.
#pragma once

#include <tnt_array2d.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quarzel_test {

// Lower band of an n x n symmetric matrix: entry (i, j), i - w < j <= i, at a[i * w + (i - j)].
struct BandMatrix {
  int n = 0;
  int w = 1;
  std::vector<double> a;
  double& at(int i, int j) { return a[static_cast<size_t>(i) * w + (i - j)]; }
};

// Assembles element matrices given by `element(e, Ke)` with global DOFs `dofs(e)` (already
// mapped to free indices, -1 for a supported DOF) into a band matrix of half-width w.
inline BandMatrix assemble_band(int n, int w, int elements,
                                const std::function<void(int, TNT::Array2D<double>&)>& element,
                                const std::function<std::vector<int>(int)>& dofs) {
  BandMatrix B{n, w, std::vector<double>(static_cast<size_t>(n) * w, 0.0)};
  TNT::Array2D<double> Ke;
  for (int e = 0; e < elements; e++) {
    element(e, Ke);
    const std::vector<int> g = dofs(e);
    for (size_t r = 0; r < g.size(); r++)
      for (size_t s = 0; s < g.size(); s++)
        if (g[r] >= 0 && g[s] >= 0 && g[s] <= g[r]) B.at(g[r], g[s]) += Ke[r][s];
  }
  return B;
}

// Solves B x = f in place (f becomes x) by a band LDL^T without pivoting.
inline void solve_band(BandMatrix B, std::vector<double>& f) {
  const int n = B.n, w = B.w;
  for (int j = 0; j < n; j++) {
    const double d = B.at(j, j);
    for (int i = j + 1; i < std::min(n, j + w); i++) {
      const double lij = B.at(i, j) / d;
      for (int k = j + 1; k <= i; k++) B.at(i, k) -= lij * B.at(k, j);
    }
    for (int i = j + 1; i < std::min(n, j + w); i++) B.at(i, j) /= d;
  }
  for (int i = 0; i < n; i++)
    for (int j = std::max(0, i - w + 1); j < i; j++) f[i] -= B.at(i, j) * f[j];
  for (int i = 0; i < n; i++) f[i] /= B.at(i, i);
  for (int i = n - 1; i >= 0; i--)
    for (int j = std::max(0, i - w + 1); j < i; j++) f[j] -= B.at(i, j) * f[i];
}

}  // namespace quarzel_test
