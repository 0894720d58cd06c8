/*
 * Supplies the numerical steps of an eigenvalue iteration on K x = lambda M x. A shifted stiffness
 * K - sigma M is factorised once the profile and solver are set, and solve_block then applies its
 * inverse to M X. Gram-Schmidt and the Ritz rotation turn the result into the next basis, from
 * which modal products and frequencies follow. K and M share one compressed pattern, and vectors
 * lie column after column with n values each. Finished modes are scattered from the free numbering
 * to blocks of fn_free values and normalised there.
 */
#include "solver/eigen_common.h"

#include <tnt_array1d.h>
#include <tnt_array2d.h>
#include <tnt_math_utils.h>
#include <jama_cholesky.h>
#include <jama_eig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/settings.h"
#include "solver/vector_kernels.h"

namespace quarzel {

// The absolute value keeps a rigid-body k that rounding made slightly negative from giving NaN. m
// must be positive, which modal_masses_positive tests. With k = 39.478 and m = 1 the result is 1
// Hz.
double rayleigh_frequency(double k, double m) {
  return std::sqrt(std::fabs(k) / m) / (2.0 * EIGEN_PI);
}

std::vector<int> sorted_mode_order(const std::vector<double>& freq) {
  std::vector<int> order(freq.size());
  std::iota(order.begin(), order.end(), 0);
  // NaN compares false with everything, which would break the strict ordering the sort requires,
  // so it is ranked as infinity. Frequencies {3, NaN, 1, 3} give the order 2, 0, 3, 1.
  auto key = [&](int i) {
    return std::isnan(freq[i]) ? std::numeric_limits<double>::infinity() : freq[i];
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  return order;
}

long long compressed_entry_count(const CompressedRows& rows, int n) {
  // Guards the index n - 1 below. The count is the end of the last row, which holds because the
  // rows are stored one after another from position 0.
  if (n <= 0) return 0;
  return static_cast<long long>(rows.row_start[n - 1]) + rows.row_len[n - 1];
}

namespace {

// Both triangles are stored, so one pass over the row gives the whole product. x must reach every
// column stored in the row.
double row_product(const CompressedRows& rows, const std::vector<double>& A, const double* x,
                   int r) {
  double s = 0.0;
  const int end = rows.row_start[r] + rows.row_len[r];
  for (int k = rows.row_start[r]; k < end; k++) s += A[k] * x[rows.cols[k]];
  return s;
}

}  // namespace

void sparse_mult(double* y, const CompressedRows& rows, const std::vector<double>& A,
                 const double* x, int n) {
  for (int r = 0; r < n; r++) y[r] = row_product(rows, A, x, r);
}

void sparse_mult_rows(double* y, const CompressedRows& rows, const std::vector<double>& A,
                      const double* x, int n) {
  const double entries = static_cast<double>(compressed_entry_count(rows, n));
  // Each task writes only its own y[r] but may read anywhere in x, so x and y must not overlap.
  parallel_for(n, 2048, work_threads(entries, kValueGrain, n),
               [&](long long r) { y[r] = row_product(rows, A, x, static_cast<int>(r)); });
}

void set_start_vectors(std::vector<double>& X, int n, int p, bool free_model) {
  X.assign(static_cast<size_t>(n) * p, 0.0);
  // Columns from n onwards, if p exceeds n, stay zero.
  for (int j = 0; j < p && j < n; j++) X[static_cast<size_t>(j) * n + j] = 1.0;
  if (!free_model) return;
  // Replaces the first identity columns, assuming the equations run x, y, z node by node. For n =
  // 6 column 0 becomes (1,0,0,1,0,0), while column 3 keeps its single 1.
  for (int c = 0; c < 3 && c < p; c++) {
    double* x = X.data() + static_cast<size_t>(c) * n;
    std::fill(x, x + n, 0.0);
    for (int d = c; d < n; d += 3) x[d] = 1.0;
  }
}

void eigen_profile(const CompressedRows& rows, int n, bool print_size, const FactorUse& use,
                   DirectFactor& f) {
  SkylineProfile& sky = f.sky;
  SkylineBlocks& blocks = f.blocks;
  skyline_profile(sky, rows, n);
  if (print_size) std::printf("s_L:%lld\n", sky.Ls_num);
  std::printf("temp_n:%d\n", n / std::max(diag_num, 1));
  divide_L_blocks(sky, DIV_MEMORY_SIZE, diag_num, blocks);
  std::printf("[L] division:%d\n", blocks.count);
  std::printf("[L]memory size=%10.1f[MB]\n", factor_memory_mb(sky));
  for (int b = 0; b < blocks.count; b++)
    std::printf("   division[%d]:%lld, %lld, %d, %d\n", b, blocks.start_pos[b],
                blocks.start_pos[b + 1], blocks.start_row[b], blocks.start_row[b + 1]);
  // Must come last: the choice reads the profile and the blocks filled above.
  choose_factor_method(f, rows, n, use);
}

std::string eigen_iteration_phase(int k) {
  return "eigen iteration " + std::to_string(k);
}

// Forms K - sigma M value by value in the shared pattern and hands it to the chosen solver. sigma
// is in (rad/s)^2 and must not be negative when the frequency is printed; EIGEN_START_SHIFT prints
// as 0.1 Hz.
bool factor_shifted(const CompressedRows& rows, const std::vector<double>& K,
                    const std::vector<double>& M, double sigma, bool print_frequency,
                    DirectFactor& f, const AnalysisProgress* progress) {
  std::printf("Shift K sparse\n");
  if (print_frequency)
    std::printf("  Shift frequency=%e[Hz]\n", std::sqrt(sigma) / (2.0 * EIGEN_PI));
  const long long entries = compressed_entry_count(rows, f.rows());
  std::vector<double> Ks(static_cast<size_t>(entries));
  for (long long k = 0; k < entries; k++) Ks[k] = K[k] - sigma * M[k];
  std::printf("Shift K sparse complete\n");
  std::printf("LU K_sparse\n");
  // A shifted stiffness is indefinite whenever modes lie below the shift: negative pivots are
  // expected, only zero and non-finite ones stop the factorisation.
  f.assembly.sigma = sigma;
  // The shift has to be in f.assembly by now, because factor_mumps copies it into the command for
  // the ranks.
  const LdlResult result = factor_direct(f, Ks, rows, 0.0, progress);
  // Tested before ok, so a stop by the user is not reported as a failed factorisation.
  if (result.cancelled) return false;
  if (!result.ok) {
    report_error(
        "Error: the shifted stiffness could not be factorised; the eigen analysis stops\n");
    return false;
  }
  std::printf("LU K_sparse complete\n");
  return true;
}

double moved_shift(double f_ref, double current, bool free_model) {
  // With C_EIGEN_SHIFT = 0.9 and f_ref = 2 Hz this is (2 pi x 1.8)^2, about 127.9.
  const double sigma = std::pow(2.0 * EIGEN_PI * C_EIGEN_SHIFT * f_ref, 2);
  // Written as a negated comparison so that a NaN shift is refused as well as zero. With supports
  // even a zero shift passes, since K alone is then not singular through rigid-body motion.
  if (free_model && !(sigma > 0)) {
    report_warning(
        "Warning: a zero shift would put the factor on the rigid-body modes of a model "
        "without supports; the shift stays at %e[Hz]\n",
        std::sqrt(current) / (2.0 * EIGEN_PI));
    return current;
  }
  return sigma;
}

int eigen_threads(int tasks, double work_per_task) {
  return work_threads(work_per_task * tasks, kValueGrain, tasks);
}

namespace {

// Columns j < q of A X (n rows each), in parallel over the columns.
std::vector<double> apply_to_columns(const CompressedRows& rows, const std::vector<double>& A,
                                     const std::vector<double>& X, int q, int n) {
  std::vector<double> AX(static_cast<size_t>(n) * q);
  const double entries = static_cast<double>(compressed_entry_count(rows, n));
  parallel_for(q, 1, eigen_threads(q, entries), [&](long long j) {
    sparse_mult(AX.data() + static_cast<size_t>(j) * n, rows, A,
                X.data() + static_cast<size_t>(j) * n, n);
  });
  return AX;
}

}  // namespace

bool solve_block(std::vector<double>& Xbar, const std::vector<double>& X, int q,
                 const CompressedRows& rows, const std::vector<double>& M, DirectFactor& f) {
  // The products go to a buffer of their own because the solver's input and output may not
  // overlap. Xbar must already hold at least n x q values, since only its data pointer is passed
  // on.
  const std::vector<double> MX = apply_to_columns(rows, M, X, q, f.rows());
  return solve_direct_columns(f, Xbar.data(), MX.data(), q);
}

void modal_KM(std::vector<double>& kd, std::vector<double>& md, const std::vector<double>& X, int q,
              int n, const CompressedRows& rows, const std::vector<double>& K,
              const std::vector<double>& M) {
  kd.assign(q, 0.0);
  md.assign(q, 0.0);
  const double entries = static_cast<double>(compressed_entry_count(rows, n));
  parallel_chunks(q, 1, eigen_threads(q, 2 * entries), [&](long long lo, long long hi) {
    // One scratch vector per chunk, reused for K x and then M x; sharing it between threads would
    // mix their products.
    std::vector<double> y(n);
    for (long long j = lo; j < hi; j++) {
      const double* x = X.data() + static_cast<size_t>(j) * n;
      sparse_mult(y.data(), rows, K, x, n);
      kd[j] = dot_partial_sums(x, y.data(), n);
      sparse_mult(y.data(), rows, M, x, n);
      md[j] = dot_partial_sums(x, y.data(), n);
    }
  });
}

bool modal_masses_positive(const std::vector<double>& md, int q) {
  for (int j = 0; j < q; j++)
    if (!(md[j] > 0)) {
      report_error(
          "Error: the mass matrix is not positive definite (x^T M x = %e for vector %d); "
          "the eigen analysis stops\n",
          md[j], j);
      return false;
    }
  return true;
}

void gram_schmidt(int q, int n, std::vector<double>& X, const std::vector<double>& Xbar,
                  const CompressedRows& rows, const std::vector<double>& M) {
  // X is the working copy; Xbar keeps the unreduced columns, from which the coefficients are
  // taken.
  X = Xbar;
  std::vector<double> MV(static_cast<size_t>(n) * q);
  std::vector<double> vv(q);
  for (int j = 0; j < q; j++) {
    double* v = X.data() + static_cast<size_t>(j) * n;
    const double* xbar = Xbar.data() + static_cast<size_t>(j) * n;
    for (int k = 0; k < j; k++) {
      const double* mvk = MV.data() + static_cast<size_t>(k) * n;
      // MV and vv hold M V_k and V_k^T M V_k of the finished columns, so M is applied once per
      // column. The columns must be linearly independent, or vv[k] can vanish.
      const double c = dot_partial_sums(xbar, mvk, n) / vv[k];
      axpy_minus(v, c, X.data() + static_cast<size_t>(k) * n, n);
    }
    double* mv = MV.data() + static_cast<size_t>(j) * n;
    sparse_mult(mv, rows, M, v, n);
    vv[j] = dot_partial_sums(v, mv, n);
  }
  for (int j = 0; j < q; j++) {
    double* v = X.data() + static_cast<size_t>(j) * n;
    const double norm = std::sqrt(dot_partial_sums(v, v, n));
    for (int i = 0; i < n; i++) v[i] /= norm;
  }
}

namespace {

// G(i,j) = x_i . (A x)_j, symmetrised.
TNT::Array2D<double> reduced_matrix(const std::vector<double>& X, const std::vector<double>& AX,
                                    int q, int n) {
  TNT::Array2D<double> G(q, q, 0.0);
  for (int i = 0; i < q; i++)
    for (int j = i; j < q; j++) {
      const double a = dot_partial_sums(X.data() + static_cast<size_t>(i) * n,
                                        AX.data() + static_cast<size_t>(j) * n, n);
      const double b = dot_partial_sums(X.data() + static_cast<size_t>(j) * n,
                                        AX.data() + static_cast<size_t>(i) * n, n);
      // The two products differ by rounding; their mean makes G exactly symmetric, which JAMA's
      // Cholesky tests by equality.
      G[i][j] = G[j][i] = 0.5 * (a + b);
    }
  return G;
}

}  // namespace

// Reduces K and M to the span of X, turns the small pencil into a standard symmetric problem
// through the Cholesky factor of Mq, and maps its eigenvectors back to n rows. For q = 1 with Kq =
// 8 and Mq = 4: L = 2, Z = 4, C = 2, which is the Ritz value 8/4, and Y = 0.5. X changes only at
// the final swap, so a failure leaves it as it was.
bool rayleigh_ritz(int q, int n, std::vector<double>& X, const CompressedRows& rows,
                   const std::vector<double>& K, const std::vector<double>& M) {
  const TNT::Array2D<double> Kq = reduced_matrix(X, apply_to_columns(rows, K, X, q, n), q, n);
  const TNT::Array2D<double> Mq = reduced_matrix(X, apply_to_columns(rows, M, X, q, n), q, n);
  // Mq = L L^T; the symmetric C = L^-1 Kq L^-T has the Ritz values, y = L^-T v the coefficients.
  const JAMA::Cholesky<double> chol(Mq);
  if (!chol.is_spd()) {
    report_error(
        "Error: the mass matrix is not positive definite on the iteration vectors; the "
        "eigen analysis stops\n");
    return false;
  }
  const TNT::Array2D<double> L = chol.getL();
  TNT::Array2D<double> C(q, q, 0.0), Z(q, q, 0.0);
  // Forward substitution: i must ascend, because row i uses the rows of Z above it.
  for (int j = 0; j < q; j++)  // Z = L^-1 Kq, by columns
    for (int i = 0; i < q; i++) {
      double s = Kq[i][j];
      for (int k = 0; k < i; k++) s -= L[i][k] * Z[k][j];
      Z[i][j] = s / L[i][i];
    }
  for (int i = 0; i < q; i++)  // C = Z L^-T, that is L C^T = Z^T by columns of C^T
    for (int j = 0; j < q; j++) {
      double s = Z[i][j];
      for (int k = 0; k < j; k++) s -= L[j][k] * C[i][k];
      C[i][j] = s / L[j][j];
    }
  // Rounding leaves C slightly unsymmetric, and JAMA picks its symmetric method only for exactly
  // equal halves. Non-finite values are caught here, before the eigenvalue solver receives them.
  for (int i = 0; i < q; i++)
    for (int j = i; j < q; j++) {
      C[i][j] = C[j][i] = 0.5 * (C[i][j] + C[j][i]);
      if (!std::isfinite(C[i][j])) {
        report_error(
            "Error: the reduced stiffness of the iteration vectors is not finite; the "
            "eigen analysis stops\n");
        return false;
      }
    }
  // For a symmetric matrix JAMA sorts the eigenvalues in ascending order with their vectors, which
  // gives the columns of X their order.
  JAMA::Eigenvalue<double> eig(C);
  TNT::Array2D<double> V;
  eig.getV(V);
  TNT::Array2D<double> Y(q, q, 0.0);  // Y = L^-T V, back substitution per column
  for (int c = 0; c < q; c++)
    for (int i = q - 1; i >= 0; i--) {
      double s = V[i][c];
      for (int k = i + 1; k < q; k++) s -= L[k][i] * Y[k][c];
      Y[i][c] = s / L[i][i];
    }
  // A separate buffer is needed because each Ritz vector combines all the old columns of X. The
  // negated coefficient turns the subtraction of axpy_minus into an addition.
  std::vector<double> R(static_cast<size_t>(n) * q, 0.0);
  for (int c = 0; c < q; c++) {
    double* r = R.data() + static_cast<size_t>(c) * n;
    for (int k = 0; k < q; k++) axpy_minus(r, -Y[k][c], X.data() + static_cast<size_t>(k) * n, n);
    const double norm = std::sqrt(dot_partial_sums(r, r, n));
    for (int i = 0; i < n; i++) r[i] /= norm;
  }
  X.swap(R);
  return true;
}

void scatter_modes(const std::vector<double>& X, int n, int count,
                   const std::vector<int>& free_list, std::vector<double>& shape) {
  shape.assign(static_cast<size_t>(fn_free) * count, 0.0);
  for (int j = 0; j < count; j++)
    for (int i = 0; i < n; i++)
      shape[static_cast<size_t>(j) * fn_free + free_list[i]] = X[static_cast<size_t>(j) * n + i];
}

void normalize_modes(int count, const CompressedRows& rows, const std::vector<double>& M,
                     const std::vector<int>& free_list, int n, std::vector<double>& shape,
                     std::vector<double>& modal_mass) {
  // Grown before the threads start, since they write into it; a longer vector keeps its further
  // entries.
  if (static_cast<int>(modal_mass.size()) < count) modal_mass.resize(count, 0.0);
  const double entries = static_cast<double>(compressed_entry_count(rows, n));
  parallel_chunks(count, 1, eigen_threads(count, entries), [&](long long lo, long long hi) {
    std::vector<double> phi(n), y(n);
    for (long long j = lo; j < hi; j++) {
      double* block = shape.data() + static_cast<size_t>(j) * fn_free;
      // Gathers the free DOFs back into equation order, the reverse of scatter_modes, so that M
      // can be applied.
      for (int i = 0; i < n; i++) phi[i] = block[free_list[i]];
      sparse_mult(y.data(), rows, M, phi.data(), n);
      const double m = dot_partial_sums(phi.data(), y.data(), n);
      modal_mass[j] = m;
      for (int d = 0; d < fn_free; d++) block[d] /= m;
    }
  });
}

}  // namespace quarzel
