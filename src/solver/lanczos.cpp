#include "solver/lanczos.h"

#include <tnt_array2d.h>
#include <jama_eig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/report.h"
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

// When the residual has lost more than this part of the length of y, its rounding error is no
// longer small against it: one more pass of orthogonalisation restores the orthogonality of the
// next vector (the second pass corrects only the vector; T keeps the first-pass coefficients).
constexpr double REORTHOGONALISE_AGAIN = 0.7071067811865476;

// Rows of a vector that one thread updates at a time in project_out: long enough to stream, short
// enough to spread 1e4-row vectors over a few threads.
constexpr int PROJECT_CHUNK = 4096;

// c_i = q_i . g for the first `count` Lanczos vectors, then r -= sum_i c_i q_i (g is r itself in
// the Euclidean inner product, M r in that of the mass). The products run in parallel over i and
// the update over chunks of rows, each row taking i = 0, 1, ... in order: any thread count gives
// the bits of the plain loops.
template <class Coefficients>
void project_out(std::vector<double>& r, const std::vector<double>& g, const std::vector<double>& Q,
                 int count, int n, Coefficients&& c) {
  const double* q = Q.data();
  parallel_for(count, 4, eigen_threads(count, n), [&](long long i) {
    c[i] = dot_partial_sums(q + static_cast<size_t>(i) * n, g.data(), n);
  });
  const int chunks = (n + PROJECT_CHUNK - 1) / PROJECT_CHUNK;
  parallel_for(chunks, 1, eigen_threads(chunks, static_cast<double>(count) * PROJECT_CHUNK),
               [&](long long k) {
                 const int a = static_cast<int>(k) * PROJECT_CHUNK,
                           len = std::min(PROJECT_CHUNK, n - a);
                 for (int i = 0; i < count; i++)
                   axpy_minus(r.data() + a, c[i], q + static_cast<size_t>(i) * n + a, len);
               });
}

struct Factors {
  DirectFactor K;  // of K - sigma M
  MassFactor W;
  double sigma = 0.0;  // the shift of the current factor, (rad/s)^2
};

// Five passes of block inverse iteration on p start vectors estimate the lowest frequencies; the
// sixth moves the shift to C_EIGEN_SHIFT times the first (supported) or seventh (free) estimate
// and refactorises. passes counts the passes begun.
bool place_shift(const CompressedRows& rows, const std::vector<double>& K,
                 const std::vector<double>& M, bool free_model, int p, Factors& fac,
                 const AnalysisProgress* progress, int& passes) {
  const int n = fac.K.rows();
  std::vector<double> X, Xbar(static_cast<size_t>(n) * p), kd, md;
  set_start_vectors(X, n, p, free_model);
  std::vector<double> f(p, 0.0), f_prev(p, 0.0);
  for (int it = 0; it <= 5; it++) {
    report_progress(progress, eigen_iteration_phase(it).c_str(), it / 6.0);
    if (cancel_requested(progress)) return false;
    std::printf("iteration=%d\n", it);
    passes = it + 1;
    if (it == 5) {
      fac.sigma = moved_shift(free_model ? f[6] : f[0], fac.sigma, free_model);
      return factor_shifted(rows, K, M, fac.sigma, true, fac.K, progress);
    }
    if (!solve_block(Xbar, X, p, rows, M, fac.K)) return false;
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

// The Lanczos vectors in one of two forms that are the same process in exact arithmetic. The W
// form (skyline) holds q_j and steps y = W^T K_s^-1 W q_j in the Euclidean inner product, reading
// the W files twice a step. The M form (sparse) holds p_j with q_j = W^T p_j and steps
// y = K_s^-1 M p_j in the inner product x^T M z: T(j,i) = p_i^T M y, beta^2 = r^T M r, and
// the modes are P v without a solve with W^T, for one solve and two or three products with the
// compressed M per step.
struct LanczosForm {
  Factors& fac;
  const CompressedRows& rows;
  const std::vector<double>& M;
  bool m_form;
  int n;
  std::vector<double> w, u;  // W form: W x and K_s^-1 W x
  std::vector<double> Mx;    // M form: M times the last Lanczos vector
  std::vector<double> p0;
};

LanczosForm lanczos_form(Factors& fac, const CompressedRows& rows, const std::vector<double>& M,
                         bool m_form) {
  const int n = fac.K.rows();
  return {fac,
          rows,
          M,
          m_form,
          n,
          std::vector<double>(m_form ? 0 : n),
          std::vector<double>(n),
          std::vector<double>(m_form ? n : 0),
          {}};
}

// MUMPS's first vector of the M form: spread values (no symmetry of the model makes them
// orthogonal to a mode, as it can a constant vector) scaled to p_0^T M p_0 = 1. False (with the
// message) when the mass gives them no positive norm.
bool spread_start(LanczosForm& op) {
  constexpr double kGolden = 0.6180339887498949;
  for (int i = 0; i < op.n; i++) op.p0[i] = 0.5 + std::fmod((i + 1) * kGolden, 1.0);
  sparse_mult_rows(op.u.data(), op.rows, op.M, op.p0.data(), op.n);
  const double mass = dot_partial_sums(op.p0.data(), op.u.data(), op.n);
  if (!(mass > 0) || !std::isfinite(mass)) {
    report_error(
        "Error: the mass matrix is not positive definite (x^T M x = %e for the start vector); "
        "the eigen analysis stops without results\n",
        mass);
    return false;
  }
  for (double& v : op.p0) v /= std::sqrt(mass);
  return true;
}

// The M form's first vector p_0 = W^-T q_0 (q_0 = 1/sqrt(n) everywhere), made as soon as the
// mass is factorised: the mass factor is freed then, before the steps need their memory.
bool prepare_start(LanczosForm& op) {
  if (!op.m_form) return true;
  op.p0.resize(op.n);
  if (op.fac.K.method == FactorMethod::mumps) return spread_start(op);
  std::fill(op.u.begin(), op.u.end(), 1.0 / std::sqrt(static_cast<double>(op.n)));
  const bool ok = mass_Wt_solve(op.fac.W, op.fac.K, op.p0.data(), op.u.data());
  release_mass(op.fac.W, op.fac.K);
  return ok;
}

// The first Lanczos vector: q_0, or p_0 in the M form.
void start_vector(LanczosForm& op, double* x) {
  if (!op.m_form) {
    std::fill(x, x + op.n, 1.0 / std::sqrt(static_cast<double>(op.n)));
    return;
  }
  std::copy(op.p0.begin(), op.p0.end(), x);
  sparse_mult_rows(op.Mx.data(), op.rows, op.M, x, op.n);
}

// g = y (W form) or M y (M form): x^T g is then the inner product of x and y.
void metric(const LanczosForm& op, const std::vector<double>& y, std::vector<double>& g) {
  if (op.m_form)
    sparse_mult_rows(g.data(), op.rows, op.M, y.data(), op.n);
  else
    g = y;
}

// y = the operator applied to Lanczos vector x (the last one made), g = its metric image.
bool image(LanczosForm& op, const double* x, std::vector<double>& y, std::vector<double>& g) {
  if (op.m_form) {
    if (!solve_direct(op.fac.K, y.data(), op.Mx.data())) return false;
    metric(op, y, g);
    return true;
  }
  if (!W_mult(op.w.data(), x, op.fac.K.sky, op.fac.K.blocks)) return false;
  if (!solve_direct(op.fac.K, op.u.data(), op.w.data())) return false;
  std::fill(y.begin(), y.end(), 0.0);
  if (!Wt_mult_add(y.data(), op.u.data(), op.fac.K.sky, op.fac.K.blocks)) return false;
  g = y;
  return true;
}

// The next Lanczos vector r / beta, with its metric image g / beta kept for the next image.
void next_vector(LanczosForm& op, double* x, const std::vector<double>& r,
                 const std::vector<double>& g, double beta) {
  for (int i = 0; i < op.n; i++) x[i] = r[i] / beta;
  if (op.m_form)
    for (int i = 0; i < op.n; i++) op.Mx[i] = g[i] / beta;
}

// The mode of the Ritz vector Q v: W^-T (Q v) in the W form, Q v itself in the M form. The W
// form may run on several threads at once.
bool ritz_mode(const LanczosForm& op, double* phi, const double* Qv) {
  if (op.m_form) {
    std::copy(Qv, Qv + op.n, phi);
    return true;
  }
  return mass_Wt_solve(op.fac.W, op.fac.K, phi, Qv);
}

// sqrt(r . g), zero when rounding leaves it negative.
double length(const std::vector<double>& r, const std::vector<double>& g, int n) {
  return std::sqrt(std::max(dot_partial_sums(r.data(), g.data(), n), 0.0));
}

// m steps of the operator with full reorthogonalisation into Q (n x m) and T. Returns the number
// of steps made (fewer than m when the Krylov space closes), -1 on a file error or when progress
// asks to stop; beta_last is the norm of the residual after the last step (0 when the space
// closed).
int lanczos_steps(int m, LanczosForm& op, std::vector<double>& Q, TNT::Array2D<double>& T,
                  double& beta_last, int n, const AnalysisProgress* progress) {
  beta_last = 0.0;
  Q.assign(static_cast<size_t>(n) * m, 0.0);
  start_vector(op, Q.data());
  std::vector<double> y(n), g(n), c(m);
  std::printf("Lanczos Start:\n");
  for (int j = 0; j < m; j++) {
    char phase[48];
    std::snprintf(phase, sizeof phase, "Lanczos step %d of %d", j + 1, m);
    report_progress(progress, phase, static_cast<double>(j) / m);
    if (cancel_requested(progress)) return -1;
    if (!image(op, Q.data() + static_cast<size_t>(j) * n, y, g)) return -1;
    const double y_norm = length(y, g, n);
    project_out(y, g, Q, j + 1, n, T[j]);
    for (int i = 0; i <= j; i++) T[i][j] = T[j][i];
    metric(op, y, g);
    double beta = length(y, g, n);
    if (beta < REORTHOGONALISE_AGAIN * y_norm) {
      project_out(y, g, Q, j + 1, n, c);
      metric(op, y, g);
      beta = length(y, g, n);
    }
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
    next_vector(op, Q.data() + static_cast<size_t>(j + 1) * n, y, g, beta);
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

// Mode s from Q v_s for each stored mode s (column s of V), in parallel over the modes; Phi is
// n x stored.size().
bool ritz_modes(const std::vector<double>& Q, const TNT::Array2D<double>& V, int m,
                const std::vector<int>& stored, int n, LanczosForm& op, std::vector<double>& Phi) {
  const int count = static_cast<int>(stored.size());
  Phi.assign(static_cast<size_t>(n) * count, 0.0);
  std::atomic<int> failures{0};
  parallel_chunks(
      count, 1, eigen_threads(count, static_cast<double>(m) * n), [&](long long lo, long long hi) {
        std::vector<double> y(n);
        for (long long i = lo; i < hi; i++) {
          std::fill(y.begin(), y.end(), 0.0);
          for (int k = 0; k < m; k++)
            axpy_minus(y.data(), -V[k][stored[i]], Q.data() + static_cast<size_t>(k) * n, n);
          if (!ritz_mode(op, Phi.data() + static_cast<size_t>(i) * n, y.data())) failures++;
        }
      });
  return failures == 0;
}

// The frequencies with the stored modes first (in ascending order) and the others after them in
// computed order: the stable ascending sort of the driver then gives the same order as before.
std::vector<double> stored_first(const std::vector<double>& f, const std::vector<int>& stored) {
  std::vector<double> arranged;
  std::vector<bool> taken(f.size(), false);
  for (int s : stored) {
    arranged.push_back(f[s]);
    taken[s] = true;
  }
  for (size_t i = 0; i < f.size(); i++)
    if (!taken[i]) arranged.push_back(f[i]);
  return arranged;
}

// M = W W^T with its console lines; false (with the message) when M is not positive definite.
bool factor_mass_lines(Factors& fac, const std::vector<double>& M, const CompressedRows& rows,
                       const AnalysisProgress* progress) {
  std::printf("LU M_sparse\n");
  if (!factor_mass(fac.W, M, rows, fac.K, progress)) {
    if (cancel_requested(progress)) return false;
    report_error(
        "Error: the mass matrix is not positive definite (or its factor could not be "
        "written); the eigen analysis stops without results\n");
    return false;
  }
  std::printf("LU M_sparse complete\n");
  return true;
}

// One Lanczos run on the current factor: its vectors Q (n x m), the eigenvectors V and values of
// T (theta = 1 / (lambda - sigma)) and their residual bounds |beta_m v_mi|.
struct LanczosPass {
  int m = 0;
  std::vector<double> Q;
  TNT::Array2D<double> V, Dm;
  std::vector<double> theta, residual;
};

// m steps (fewer when the Krylov space closes, but never fewer than the requested modes) and the
// eigensolution of T; false with a message when a step fails or T is not finite.
bool lanczos_pass(int m, int requested, LanczosForm& op, int n, LanczosPass& pass,
                  const AnalysisProgress* progress) {
  pass.m = m;
  TNT::Array2D<double> T(m, m, 0.0);
  double beta_last = 0.0;
  const int steps = lanczos_steps(m, op, pass.Q, T, beta_last, n, progress);
  if (steps < 0) return false;
  if (steps < requested) {
    report_error(
        "Error: the Lanczos space closed after %d steps, fewer than the %d modes "
        "requested\n",
        steps, requested);
    return false;
  }
  if (steps < m) {
    TNT::Array2D<double> Tm(steps, steps);
    for (int r = 0; r < steps; r++)
      for (int c = 0; c < steps; c++) Tm[r][c] = T[r][c];
    T = Tm;
    pass.m = steps;
  }
  print_T(T, pass.m);
  for (int r = 0; r < pass.m; r++)
    for (int c = 0; c < pass.m; c++)
      if (!std::isfinite(T[r][c])) {
        report_error(
            "Error: the Lanczos matrix T is not finite at (%d, %d); the eigen analysis "
            "stops\n",
            r, c);
        return false;
      }
  JAMA::Eigenvalue<double> eig(T);
  std::printf("  eig\n");
  eig.getV(pass.V);
  std::printf("  getV\n");
  eig.getD(pass.Dm);
  std::printf("  getD\n");
  std::printf("Calculate eigen values and vectors\n");
  pass.theta.assign(pass.m, 0.0);
  pass.residual.assign(pass.m, 0.0);
  for (int i = 0; i < pass.m; i++) {
    pass.theta[i] = pass.Dm[i][i];
    pass.residual[i] = std::fabs(beta_last * pass.V[pass.m - 1][i]);
  }
  return true;
}

}  // namespace

EigenModes lanczos_method(const CompressedRows& rows, const std::vector<double>& K,
                          const std::vector<double>& M, const std::vector<int>& free_list,
                          double sigma0, const AnalysisProgress* progress,
                          const RankAssembly& assembly) {
  EigenModes out;
  const int requested = mode_num;
  const int n = fn;
  const bool free_model = bc_num == 0;
  const int p = free_model ? 8 : 2;
  if (requested < 1 || requested > n || p > n) {
    report_error("Error: the Lanczos method cannot give %d modes of a model with %d free DOFs\n",
                 requested, n);
    return out;
  }
  int m = std::max(iteration, requested);
  if (m > n) {
    // No more than n orthonormal Lanczos vectors exist.
    std::printf("  Lanczos steps limited to %d, the number of free DOFs\n", n);
    m = n;
  }

  Factors fac;
  fac.sigma = sigma0;
  fac.K.assembly = assembly;
  eigen_profile(rows, n, true, {2, EIGEN_SOLVES}, fac.K);
  if (!factor_shifted(rows, K, M, sigma0, true, fac.K, progress)) return out;
  if (fac.K.method != FactorMethod::mumps && !factor_mass_lines(fac, M, rows, progress)) return out;
  LanczosForm op = lanczos_form(fac, rows, M, fac.K.method != FactorMethod::skyline);
  if (!prepare_start(op)) return out;
  if (!place_shift(rows, K, M, free_model, p, fac, progress, out.passes)) return out;

  LanczosPass pass;
  if (!lanczos_pass(m, requested, op, n, pass, progress)) return out;
  for (int attempt = 0; attempt < 2; attempt++) {
    std::vector<double> lambda(pass.m);
    for (int i = 0; i < pass.m; i++) lambda[i] = fac.sigma + 1.0 / pass.theta[i];
    const double clear = shift_clear_of_modes(lambda, fac.sigma);
    if (clear == fac.sigma) break;
    std::printf(
        "  The shift frequency %e[Hz] lies within %.0f%% of a mode: the shifted stiffness is "
        "nearly singular; the shift moves to %e[Hz]\n",
        std::sqrt(fac.sigma) / (2.0 * EIGEN_PI), 100 * kShiftClearance,
        std::sqrt(clear) / (2.0 * EIGEN_PI));
    fac.sigma = clear;
    if (!factor_shifted(rows, K, M, fac.sigma, true, fac.K, progress) ||
        !lanczos_pass(m, requested, op, n, pass, progress))
      return out;
  }
  m = pass.m;
  const std::vector<double>& theta = pass.theta;
  const std::vector<double>& residual = pass.residual;
  const std::vector<double>& Q = pass.Q;
  const TNT::Array2D<double>& V = pass.V;
  const TNT::Array2D<double>& Dm = pass.Dm;
  if (!modes_below_shift_found(fac.K.negative_pivots, theta, residual, fac.sigma, sigma0))
    return out;

  // theta = 1 / (lambda - sigma): modes below the shift have theta < 0 and lambda = sigma + 1/theta
  // still holds; |lambda| only keeps the root real for rigid-body modes at rounding level.
  std::vector<double> f(m);
  std::printf("Natural Frequency\n");
  for (int i = 0; i < m; i++) {
    const double lambda = fac.sigma + 1.0 / Dm[i][i];
    f[i] = std::sqrt(std::fabs(lambda)) / (2.0 * EIGEN_PI);
    std::printf("  %d:%e\n", i, f[i]);
  }
  // Only the requested modes are stored, so only their shapes are computed; the other blocks of
  // mode_vec stay zero with zero modal mass.
  const std::vector<int> order = sorted_mode_order(f);
  const std::vector<int> stored(order.begin(), order.begin() + requested);
  std::vector<double> Phi;
  if (!ritz_modes(Q, V, m, stored, n, op, Phi)) return out;
  std::printf("Calculate mode_vec from Tmat\n");
  out.frequency = stored_first(f, stored);
  scatter_modes(Phi, n, requested, free_list, out.shape);
  std::printf("Calculate mode_vec\n");
  normalize_modes(requested, rows, M, free_list, n, out.shape, out.modal_mass);
  out.modal_mass.resize(m, 0.0);
  out.shape.resize(static_cast<size_t>(m) * fn_free, 0.0);
  std::printf("Normalize mode_vec by modal mass\n");
  out.shift = fac.sigma;
  out.ok = true;
  return out;
}

}  // namespace quarzel
