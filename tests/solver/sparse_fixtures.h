// Small symmetric test matrices in compressed rows, and a dense solver to check against.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "solver/compressed_rows.h"
#include "solver/skyline.h"

namespace quarzel_test {

// Dense n x n row-major symmetric matrix.
struct DenseMatrix {
  int n = 0;
  std::vector<double> a;
  double& at(int i, int j) { return a[static_cast<size_t>(i) * n + j]; }
  double at(int i, int j) const { return a[static_cast<size_t>(i) * n + j]; }
};

// Compressed rows of the non-zeros of A (diagonal always stored), both triangles, ascending.
inline quarzel::CompressedRows rows_from_dense(const DenseMatrix& A, std::vector<double>& values) {
  quarzel::CompressedRows rows;
  values.clear();
  for (int i = 0; i < A.n; i++) {
    rows.row_start.push_back(static_cast<int>(rows.cols.size()));
    for (int j = 0; j < A.n; j++) {
      if (A.at(i, j) == 0.0 && i != j) continue;
      rows.cols.push_back(j);
      values.push_back(A.at(i, j));
    }
    rows.row_len.push_back(static_cast<int>(rows.cols.size()) - rows.row_start.back());
  }
  quarzel::find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols, A.n);
  return rows;
}

// Random symmetric diagonally dominant (so positive definite) matrix with half-band `band`,
// row fill probability `fill`, and each row i in `tall` coupled to column i - tall_reach as well.
inline DenseMatrix banded_spd(int n, int band, double fill, unsigned seed,
                              const std::vector<int>& tall = {}, int tall_reach = 0) {
  DenseMatrix A{n, std::vector<double>(static_cast<size_t>(n) * n, 0.0)};
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
  auto couple = [&](int i, int j) {
    double v = u(gen);
    A.at(i, j) = v;
    A.at(j, i) = v;
  };
  for (int i = 0; i < n; i++)
    for (int j = std::max(0, i - band + 1); j < i; j++)
      if (j == i - 1 || p(gen) < fill) couple(i, j);
  for (int i : tall) couple(i, i - tall_reach);
  for (int i = 0; i < n; i++) {
    double off = 0.0;
    for (int j = 0; j < n; j++)
      if (j != i) off += std::fabs(A.at(i, j));
    A.at(i, i) = off + 0.5 + p(gen);
  }
  return A;
}

// Like banded_spd, but coupled node by node: each pair of nodes (3 rows each) within `band`
// nodes is coupled in all nine entries or not at all, as element matrices couple them.
inline DenseMatrix node_banded_spd(int nodes, int band, double fill, unsigned seed) {
  DenseMatrix A = banded_spd(3 * nodes, 1, 0.0, seed);
  std::mt19937 gen(seed + 1);
  std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
  for (int n = 0; n < nodes; n++)
    for (int m = std::max(0, n - band + 1); m < n; m++)
      if (m == n - 1 || p(gen) < fill)
        for (int a = 0; a < 3; a++)
          for (int b = 0; b < 3; b++) {
            const double v = u(gen);
            A.at(3 * n + a, 3 * m + b) = v;
            A.at(3 * m + b, 3 * n + a) = v;
          }
  for (int i = 0; i < A.n; i++) {
    double off = 0.0;
    for (int j = 0; j < A.n; j++)
      if (j != i) off += std::fabs(A.at(i, j));
    A.at(i, i) = off + 0.5 + p(gen);
  }
  return A;
}

// The symmetric positive definite matrix of an nx x ny x nz grid of nodes, 3 rows a node, each
// node coupled in all nine entries to itself and its 26 neighbours as hexahedral elements couple
// them: off-diagonal values in (-1, 1) from the entry's place, the diagonal dominant. Compressed
// rows (both triangles) and values.
inline quarzel::CompressedRows grid_spd(int nx, int ny, int nz, std::vector<double>& values) {
  const auto node = [&](int x, int y, int z) { return (z * ny + y) * nx + x; };
  const auto coupling = [](long long i, long long j) {
    const double t = std::sin(12.9898 * std::min(i, j) + 78.233 * std::max(i, j)) * 43758.5453;
    return 2.0 * (t - std::floor(t)) - 1.0;
  };
  quarzel::CompressedRows rows;
  values.clear();
  for (int z = 0; z < nz; z++)
    for (int y = 0; y < ny; y++)
      for (int x = 0; x < nx; x++)
        for (int a = 0; a < 3; a++) {
          const long long i = 3LL * node(x, y, z) + a;
          rows.row_start.push_back(static_cast<int>(rows.cols.size()));
          const size_t first = values.size();
          double off = 0.0;
          for (int dz = -1; dz <= 1; dz++)
            for (int dy = -1; dy <= 1; dy++)
              for (int dx = -1; dx <= 1; dx++) {
                const int X = x + dx, Y = y + dy, Z = z + dz;
                if (X < 0 || Y < 0 || Z < 0 || X >= nx || Y >= ny || Z >= nz) continue;
                for (int b = 0; b < 3; b++) {
                  const long long j = 3LL * node(X, Y, Z) + b;
                  rows.cols.push_back(static_cast<int>(j));
                  values.push_back(i == j ? 0.0 : coupling(i, j));
                  off += std::fabs(values.back());
                }
              }
          // Columns ascending: the neighbours were visited z, y, x first, which is their order.
          for (size_t k = first; k < values.size(); k++)
            if (rows.cols[k] == i) values[k] = off + 1.0;
          rows.row_len.push_back(static_cast<int>(rows.cols.size()) - rows.row_start.back());
        }
  quarzel::find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols,
                           static_cast<int>(rows.row_len.size()));
  return rows;
}

// x = A^-1 b by Gaussian elimination with partial pivoting (independent of the skyline code).
inline std::vector<double> dense_solve(DenseMatrix A, std::vector<double> b) {
  const int n = A.n;
  for (int k = 0; k < n; k++) {
    int piv = k;
    for (int i = k + 1; i < n; i++)
      if (std::fabs(A.at(i, k)) > std::fabs(A.at(piv, k))) piv = i;
    for (int j = 0; j < n; j++) std::swap(A.at(k, j), A.at(piv, j));
    std::swap(b[k], b[piv]);
    for (int i = k + 1; i < n; i++) {
      double f = A.at(i, k) / A.at(k, k);
      if (f == 0.0) continue;
      for (int j = k; j < n; j++) A.at(i, j) -= f * A.at(k, j);
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; i--) {
    double s = b[i];
    for (int j = i + 1; j < n; j++) s -= A.at(i, j) * x[j];
    x[i] = s / A.at(i, i);
  }
  return x;
}

inline double max_abs_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (size_t i = 0; i < a.size(); i++) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

}  // namespace quarzel_test
