// Small matrices with known spectra for the eigen solver tests, in compressed rows.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "model/model_store.h"
#include "model/settings.h"
#include "solver/compressed_rows.h"

namespace eigen_test {

struct SparsePair {
  quarzel::CompressedRows rows;
  std::vector<double> K, M;
  int n = 0;
};

// Compressed rows of two dense symmetric n x n matrices (row-major) on the union of their
// patterns, diagonal always stored.
inline SparsePair from_dense(const std::vector<double>& A, const std::vector<double>& B, int n) {
  SparsePair p;
  p.n = n;
  p.rows.row_len.assign(n, 0);
  p.rows.row_start.assign(n, 0);
  p.rows.diag_pos.assign(n, -1);
  for (int i = 0; i < n; i++) {
    p.rows.row_start[i] = static_cast<int>(p.rows.cols.size());
    for (int j = 0; j < n; j++) {
      if (i != j && A[i * n + j] == 0.0 && B[i * n + j] == 0.0) continue;
      if (i == j) p.rows.diag_pos[i] = static_cast<int>(p.rows.cols.size());
      p.rows.cols.push_back(j);
      p.K.push_back(A[i * n + j]);
      p.M.push_back(B[i * n + j]);
    }
    p.rows.row_len[i] = static_cast<int>(p.rows.cols.size()) - p.rows.row_start[i];
  }
  return p;
}

// Symmetric positive definite matrix with a ragged band: row i reaches back a random 0 ... band
// columns, diagonal dominant.
inline std::vector<double> random_banded_spd(int n, int band, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> reach(0, band);
  std::vector<double> A(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; i++) {
    const int first = std::max(0, i - reach(gen));
    for (int j = first; j < i; j++) A[i * n + j] = A[j * n + i] = value(gen);
  }
  for (int i = 0; i < n; i++) {
    double s = 0.0;
    for (int j = 0; j < n; j++) s += std::fabs(A[i * n + j]);
    A[i * n + i] = s + 1.0 + 0.5 * value(gen);
  }
  return A;
}

// Three bars along x, y and z of N linear elements each, node k carrying DOFs 3(k-1) + c (the
// clamped node 0 is left out): element stiffness kc[c] (-1 1; -1 1), consistent element mass
// m (2 1; 1 2) / 6. The discrete spectrum is known in closed form (bar_frequencies).
inline void three_bar_dense(int N, const double kc[3], double m, std::vector<double>& K,
                            std::vector<double>& M) {
  const int n = 3 * N;
  K.assign(static_cast<size_t>(n) * n, 0.0);
  M.assign(static_cast<size_t>(n) * n, 0.0);
  for (int e = 0; e < N; e++) {  // element e joins nodes e and e + 1
    for (int c = 0; c < 3; c++) {
      const int a = e == 0 ? -1 : 3 * (e - 1) + c, b = 3 * e + c;
      const double ke[2][2] = {{kc[c], -kc[c]}, {-kc[c], kc[c]}};
      const double me[2][2] = {{m / 3, m / 6}, {m / 6, m / 3}};
      const int d[2] = {a, b};
      for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
          if (d[i] < 0 || d[j] < 0) continue;
          K[d[i] * n + d[j]] += ke[i][j];
          M[d[i] * n + d[j]] += me[i][j];
        }
    }
  }
}

// K <- T^T K T with T block diagonal, one fixed rotation R per node (no zero entry): the spectrum
// stays that of the decoupled bars, but every DOF now couples the three of them (as the DOFs of a
// solid do).
inline void rotate_nodes(std::vector<double>& A, int n) {
  // Euler angles z-x-z with no zero entry in R, so that every DOF reaches all three bars.
  const double a = 0.4, b = 0.9, g = 1.3;
  const double Rz1[3][3] = {
      {std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double Rx[3][3] = {
      {1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
  const double Rz2[3][3] = {
      {std::cos(g), -std::sin(g), 0}, {std::sin(g), std::cos(g), 0}, {0, 0, 1}};
  double P[3][3] = {}, R[3][3] = {};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) P[i][j] += Rz1[i][k] * Rx[k][j];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) R[i][j] += P[i][k] * Rz2[k][j];
  std::vector<double> out(A.size(), 0.0);
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      const int nr = r / 3 * 3, nc = c / 3 * 3;
      double s = 0.0;
      for (int k = 0; k < 3; k++)
        for (int l = 0; l < 3; l++) s += R[k][r % 3] * A[(nr + k) * n + nc + l] * R[l][c % 3];
      out[r * n + c] = s;
    }
  A = out;
}

// Frequencies (Hz, ascending) of three_bar_dense: a clamped-free bar of N consistent elements has
// u_j = sin(j theta) with theta_r = (2r - 1) pi / (2N) and
// omega^2 = (6 k / m) (1 - cos theta) / (2 + cos theta), r = 1 ... N.
inline std::vector<double> bar_frequencies(int N, const double kc[3], double m) {
  std::vector<double> f;
  for (int c = 0; c < 3; c++)
    for (int r = 1; r <= N; r++) {
      const double t = (2 * r - 1) * M_PI / (2.0 * N);
      f.push_back(std::sqrt(6 * kc[c] / m * (1 - std::cos(t)) / (2 + std::cos(t))) / (2 * M_PI));
    }
  std::sort(f.begin(), f.end());
  return f;
}

// The globals an eigen solver reads, for a matrix of n free DOFs out of n_total.
inline void set_eigen_globals(int n, int n_total, int band, int modes, int iterations,
                              int supports) {
  quarzel::fn = n;
  quarzel::fn_free = n_total;
  quarzel::diag_num = band;
  quarzel::bc_num = supports;
  quarzel::mode_num = modes;
  quarzel::iteration = iterations;
  quarzel::C_EIGEN_SHIFT = 0.001;
  quarzel::N_THREADS = 1;
  quarzel::MEMORY_SIZE = 1e6;
  quarzel::DIV_MEMORY_SIZE = 1;
}

}  // namespace eigen_test

namespace eigen_test {

// The three bars as an eigen problem, DOFs rotated per node so that they couple: node 0 clamped, so
// the model has n + 3 DOFs of which the first three are supported; free_list maps free index i to
// DOF i + 3.
struct BarModel {
  SparsePair p;
  std::vector<int> free_list;
  std::vector<double> exact;  // all 3N frequencies, ascending
};

// With `lumped` the mass is diagonal instead (m per node, m / 2 at the free ends) and exact is
// left empty.
inline BarModel make_bar_model(int N, int modes, int iterations, bool lumped = false) {
  static const double kc[3] = {1.0e6, 2.3e6, 5.1e6};
  const double m = 0.01;
  BarModel b;
  std::vector<double> Kd, Md;
  three_bar_dense(N, kc, m, Kd, Md);
  if (lumped) {
    const int n = 3 * N;
    std::fill(Md.begin(), Md.end(), 0.0);
    for (int i = 0; i < n; i++) Md[static_cast<size_t>(i) * n + i] = i < n - 3 ? m : m / 2;
  }
  rotate_nodes(Kd, 3 * N);
  rotate_nodes(Md, 3 * N);
  b.p = from_dense(Kd, Md, 3 * N);
  b.free_list.resize(b.p.n);
  for (int i = 0; i < b.p.n; i++) b.free_list[i] = i + 3;
  if (!lumped) b.exact = bar_frequencies(N, kc, m);
  set_eigen_globals(b.p.n, b.p.n + 3, 6, modes, iterations, 1);
  return b;
}

// 3 n uncoupled masses m on springs of four stiffnesses taken in turn (DOF i on k[i mod 4]),
// supported like the bars: four distinct frequencies, each n - 1 or n times over. The Lanczos
// vectors from the uniform start vector are equal on the DOFs of one stiffness in any rounding,
// so the Krylov space closes after four steps; exact holds the four frequencies.
inline BarModel make_spring_model(int n, int modes, int iterations) {
  static const double k[4] = {1.0e6, 2.3e6, 5.1e6, 7.7e6};
  const double m = 0.01;
  const int dofs = 3 * n;
  std::vector<double> Kd(static_cast<size_t>(dofs) * dofs, 0.0), Md(Kd.size(), 0.0);
  for (int i = 0; i < dofs; i++) {
    Kd[static_cast<size_t>(i) * dofs + i] = k[i % 4];
    Md[static_cast<size_t>(i) * dofs + i] = m;
  }
  BarModel b;
  b.p = from_dense(Kd, Md, dofs);
  b.free_list.resize(dofs);
  for (int i = 0; i < dofs; i++) b.free_list[i] = i + 3;
  for (double kj : k) b.exact.push_back(std::sqrt(kj / m) / (2 * M_PI));
  set_eigen_globals(dofs, dofs + 3, 1, modes, iterations, 1);
  return b;
}

// Mode j of the shapes (blocks of fn_free) gathered into the free numbering.
inline std::vector<double> free_mode(const BarModel& b, const std::vector<double>& shape, int j) {
  std::vector<double> phi(b.p.n);
  for (int i = 0; i < b.p.n; i++)
    phi[i] = shape[static_cast<size_t>(j) * quarzel::fn_free + b.free_list[i]];
  return phi;
}

inline std::vector<double> apply(const SparsePair& p, const std::vector<double>& A,
                                 const std::vector<double>& x) {
  std::vector<double> y(p.n, 0.0);
  for (int r = 0; r < p.n; r++)
    for (int k = p.rows.row_start[r]; k < p.rows.row_start[r] + p.rows.row_len[r]; k++)
      y[r] += A[k] * x[p.rows.cols[k]];
  return y;
}

inline double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); i++) s += a[i] * b[i];
  return s;
}

// ||K phi - omega^2 M phi|| / ||K phi|| for the frequency f in Hz.
inline double relative_residual(const SparsePair& p, const std::vector<double>& phi, double f) {
  const std::vector<double> Kphi = apply(p, p.K, phi), Mphi = apply(p, p.M, phi);
  const double w2 = std::pow(2 * M_PI * f, 2);
  double r = 0.0;
  for (int i = 0; i < p.n; i++) r += std::pow(Kphi[i] - w2 * Mphi[i], 2);
  return std::sqrt(r / dot(Kphi, Kphi));
}

}  // namespace eigen_test
