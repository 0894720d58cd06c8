#include "solver/lanczos.h"

#include <jama_eig.h>
#include <tnt_array2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/model_store.h"
#include "model/settings.h"
#include "solver/eigen_common.h"
#include "solver/mass_factor.h"
#include "solver/skyline.h"
#include "solver/sturm_check.h"
#include "solver/vector_kernels.h"

namespace quarzel {

namespace {

// A Lanczos residual this small against the operator's image is rounding error only: the Krylov
// space has closed on an invariant subspace and no further direction exists. (It must stay near
// the rounding level: with a shift close to a mode the image is dominated by that mode and a
// genuine residual can be many orders smaller than the image.)
constexpr double KRYLOV_EXHAUSTED = 1e-14;

// When the residual has lost more than this part of the length of y, its rounding error is no longer
// small against it: one more pass of orthogonalisation restores the orthogonality of the next
// vector (the second pass corrects only the vector; T keeps the first-pass coefficients).
constexpr double REORTHOGONALISE_AGAIN = 0.7071067811865476;

// r -= sum_i (q_i . r) q_i over the first `count` Lanczos vectors; returns ||r||.
double reorthogonalise(std::vector<double>& r, const std::vector<double>& Q, int count, int n) {
  std::vector<double> c(count);
  for (int i = 0; i < count; i++) c[i] = dot_partial_sums(Q.data() + static_cast<size_t>(i) * n, r.data(), n);
  for (int i = 0; i < count; i++) axpy_minus(r.data(), c[i], Q.data() + static_cast<size_t>(i) * n, n);
  return std::sqrt(dot_partial_sums(r.data(), r.data(), n));
}

struct Factors {
  SkylineProfile sky;
  SkylineBlocks blocks;
  std::vector<double> D;
  double sigma = 0.0;  // the shift of the current factor, (rad/s)^2
};

// Five passes of block inverse iteration on p start vectors estimate the lowest frequencies; the
// sixth moves the shift to C_EIGEN_SHIFT times the first (supported) or seventh (free) estimate
// and refactorises.
bool place_shift(const CompressedRows& rows, const std::vector<double>& K,
                 const std::vector<double>& M, bool free_model, int p, Factors& fac) {
  const int n = fac.sky.rows;
  std::vector<double> X, Xbar(static_cast<size_t>(n) * p), kd, md;
  set_start_vectors(X, n, p, free_model);
  std::vector<double> f(p, 0.0), f_prev(p, 0.0);
  for (int it = 0; it <= 5; it++) {
    std::printf("iteration=%d\n", it);
    if (it == 5) {
      fac.sigma = moved_shift(free_model ? f[6] : f[0], fac.sigma, free_model);
      return factor_shifted(rows, K, M, fac.sigma, true, fac.sky, fac.blocks, fac.D);
    }
    if (!solve_block(Xbar, X, p, rows, M, fac.sky, fac.D, fac.blocks)) return false;
    gram_schmidt(p, n, X, Xbar, rows, M);
    if (!rayleigh_ritz(p, n, X, rows, K, M)) return false;
    modal_KM(kd, md, X, p, n, rows, K, M);
    if (!modal_masses_positive(md, p)) return false;
    for (int j = 0; j < p; j++) f[j] = rayleigh_frequency(kd[j], md[j]);
    if (it >= 1)
      for (int j = 0; j < p; j++)
        std::printf("n_freq=%lf,[%.5e]\n", f[j], std::fabs(f[j] - f_prev[j]) / f_prev[j]);
    f_prev = f;
  }
  return false;
}

// m steps of y = W^T (K - sigma M)^-1 W q_j with full reorthogonalisation into Q (n x m) and T.
// Returns the number of steps made (fewer than m when the Krylov space closes), -1 on a file error;
// beta_last is the norm of the residual after the last step (0 when the space closed).
int lanczos_steps(int m, const Factors& fac, std::vector<double>& Q, TNT::Array2D<double>& T,
                  double& beta_last) {
  beta_last = 0.0;
  const int n = fac.sky.rows;
  Q.assign(static_cast<size_t>(n) * m, 0.0);
  std::fill(Q.begin(), Q.begin() + n, 1.0 / std::sqrt(static_cast<double>(n)));
  std::vector<double> w(n), u(n), y(n);
  std::printf("Lanczos Start:\n");
  for (int j = 0; j < m; j++) {
    const double* qj = Q.data() + static_cast<size_t>(j) * n;
    if (!W_mult(w.data(), qj, fac.sky, fac.blocks)) return -1;
    if (!my_LDLsky_HD_solve(u.data(), w.data(), fac.sky, fac.D, fac.blocks)) return -1;
    std::fill(y.begin(), y.end(), 0.0);
    if (!Wt_mult_add(y.data(), u.data(), fac.sky, fac.blocks)) return -1;
    const double y_norm = std::sqrt(dot_partial_sums(y.data(), y.data(), n));
    for (int i = 0; i <= j; i++) {
      const double t = dot_partial_sums(Q.data() + static_cast<size_t>(i) * n, y.data(), n);
      T[j][i] = T[i][j] = t;
    }
    for (int i = 0; i <= j; i++) axpy_minus(y.data(), T[j][i], Q.data() + static_cast<size_t>(i) * n, n);
    double beta = std::sqrt(dot_partial_sums(y.data(), y.data(), n));
    if (beta < REORTHOGONALISE_AGAIN * y_norm) beta = reorthogonalise(y, Q, j + 1, n);
    if (j == 0)
      std::printf("  %d: %.3e\n", 0, T[0][0]);
    else
      std::printf("  %d: %.3e, %.3e\n", j, T[j - 1][j], T[j][j]);
    if (j == m - 1) {
      beta_last = beta;
      break;
    }
    if (!(beta > KRYLOV_EXHAUSTED * y_norm)) {
      std::printf("  Lanczos space closed after %d steps\n", j + 1);
      return j + 1;
    }
    double* next = Q.data() + static_cast<size_t>(j + 1) * n;
    for (int i = 0; i < n; i++) next[i] = y[i] / beta;
  }
  return m;
}

void print_T(const TNT::Array2D<double>& T, int m) {
  std::printf("\n");
  std::printf("Tmat\n");
  for (int r = 0; r < std::min(m, 10); r++) {
    std::printf("%d:", r);
    for (int c = 0; c <= r; c++) std::printf("%.3e  ", T[r][c]);
    std::printf("\n");
  }
  std::printf("\n");
}

// Mode i = W^-T (Q v_i) for every eigenvector v_i of T, in parallel over the modes; Phi is n x m.
bool ritz_modes(const std::vector<double>& Q, const TNT::Array2D<double>& V, int m,
                const Factors& fac, std::vector<double>& Phi) {
  const int n = fac.sky.rows;
  Phi.assign(static_cast<size_t>(n) * m, 0.0);
  const int threads = eigen_threads(m);
  int failures = 0;
#pragma omp parallel num_threads(threads) reduction(+ : failures)
  {
    std::vector<double> y(n);
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < m; i++) {
      std::fill(y.begin(), y.end(), 0.0);
      for (int k = 0; k < m; k++) axpy_minus(y.data(), -V[k][i], Q.data() + static_cast<size_t>(k) * n, n);
      if (!Wt_solve(Phi.data() + static_cast<size_t>(i) * n, y.data(), fac.sky, fac.blocks))
        failures++;
    }
  }
  return failures == 0;
}

}  // namespace

bool lanczos_method(const CompressedRows& rows, const std::vector<double>& K,
                    const std::vector<double>& M, const std::vector<int>& free_list, double sigma0,
                    std::vector<double>& modal_mass) {
  const int requested = mode_num;
  const int n = fn;
  const bool free_model = bc_num == 0;
  const int p = free_model ? 8 : 2;
  if (requested < 1 || requested > n || p > n) {
    std::printf("Error: the Lanczos method cannot give %d modes of a model with %d free DOFs\n",
                requested, n);
    return false;
  }
  int m = std::max(iteration, requested);
  if (m > n) {
    // No more than n orthonormal Lanczos vectors exist.
    std::printf("  Lanczos steps limited to %d, the number of free DOFs\n", n);
    m = n;
  }

  Factors fac;
  fac.sigma = sigma0;
  eigen_profile(rows, n, true, fac.sky, fac.blocks);
  if (!factor_shifted(rows, K, M, sigma0, true, fac.sky, fac.blocks, fac.D)) return false;
  std::printf("LU M_sparse\n");
  if (!my_WWsky_HD_Msky(M, rows, fac.sky, fac.blocks)) {
    std::printf("Error: the mass matrix is not positive definite (or its factor could not be "
                "written); the eigen analysis stops without results\n");
    return false;
  }
  std::printf("LU M_sparse complete\n");
  if (!place_shift(rows, K, M, free_model, p, fac)) return false;

  std::vector<double> Q;
  TNT::Array2D<double> T(m, m, 0.0);
  double beta_last = 0.0;
  const int steps = lanczos_steps(m, fac, Q, T, beta_last);
  if (steps < 0) return false;
  if (steps < requested) {
    std::printf("Error: the Lanczos space closed after %d steps, fewer than the %d modes "
                "requested\n", steps, requested);
    return false;
  }
  if (steps < m) {
    TNT::Array2D<double> Tm(steps, steps);
    for (int r = 0; r < steps; r++)
      for (int c = 0; c < steps; c++) Tm[r][c] = T[r][c];
    T = Tm;
    m = steps;
  }
  print_T(T, m);
  for (int r = 0; r < m; r++)
    for (int c = 0; c < m; c++)
      if (!std::isfinite(T[r][c])) {
        std::printf("Error: the Lanczos matrix T is not finite at (%d, %d); the eigen analysis "
                    "stops\n", r, c);
        return false;
      }
  JAMA::Eigenvalue<double> eig(T);
  std::printf("  eig\n");
  TNT::Array2D<double> V, Dm;
  eig.getV(V);
  std::printf("  getV\n");
  eig.getD(Dm);
  std::printf("  getD\n");
  std::printf("Calculate eigen values and vectors\n");
  std::vector<double> theta(m), residual(m);
  for (int i = 0; i < m; i++) {
    theta[i] = Dm[i][i];
    residual[i] = std::fabs(beta_last * V[m - 1][i]);
  }
  if (!modes_below_shift_found(negative_pivot_count(fac.D), theta, residual, fac.sigma, sigma0))
    return false;

  // theta = 1 / (lambda - sigma): modes below the shift have theta < 0 and lambda = sigma + 1/theta
  // still holds; |lambda| only keeps the root real for rigid-body modes at rounding level.
  std::vector<double> f(m);
  std::printf("Natural Frequency\n");
  for (int i = 0; i < m; i++) {
    const double lambda = fac.sigma + 1.0 / Dm[i][i];
    f[i] = std::sqrt(std::fabs(lambda)) / (2.0 * EIGEN_PI);
    std::printf("  %d:%e\n", i, f[i]);
  }
  std::vector<double> Phi;
  if (!ritz_modes(Q, V, m, fac, Phi)) return false;
  std::printf("Calculate mode_vec from Tmat\n");
  n_freq = f;
  scatter_modes(Phi, n, m, free_list);
  std::printf("Calculate mode_vec\n");
  normalize_mode_vec(m, rows, M, free_list, n, modal_mass);
  std::printf("Normalize mode_vec by modal mass\n");
  fn = fn_free;
  mode_num = m;
  return true;
}

}  // namespace quarzel
