#include "solver/direct_factor.h"
#include "solver/sturm_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/settings.h"
#include "solver/mass_factor.h"
#include "solver/wall_clock.h"

namespace quarzel {

namespace {

// Factorisation speeds on one core in GFLOP/s, measured with bench_direct_solvers on beams and
// cubes of 3e4 to 1e5 DOF: the skyline inner products run at 7 to 12 whatever the shape; the
// supernodal updates at 11 to 16 on slender models (small supernodes) and up to 24 on compact
// ones (large dense fronts). The lower ends are taken.
constexpr double SKYLINE_GFLOPS = 10.0;
constexpr double SPARSE_GFLOPS = 14.0;

// A skyline factorisation estimated below this many seconds is taken without the sparse analysis,
// which costs 0.2 to 1 s on 3e4 to 1e5 DOF and cannot win more than the factorisation takes.
constexpr double SKYLINE_CLEARLY_FAST = 1.0;

// The sparse solver's BLAS takes the threads of the parallel loops.
int blas_threads() { return std::max(N_THREADS, 1); }

void print_sparse_choice(const SparseEstimate& e) {
  std::printf("Solver: SPARSE (CHOLMOD supernodal Cholesky), ordering=%s, fill=%.2f, "
              "factor=%.0f entries, %.1f[MB]\n",
              e.ordering.c_str(), e.matrix_entries > 0 ? e.entries / e.matrix_entries : 0.0,
              e.entries, e.megabytes);
  std::printf("BLAS: %s\n", loaded_blas(blas_threads()).c_str());
}

}  // namespace

double estimated_seconds(FactorMethod method, double flops) {
  return flops / ((method == FactorMethod::skyline ? SKYLINE_GFLOPS : SPARSE_GFLOPS) * 1e9);
}

bool sparse_analysis_worthwhile(double skyline_flops) {
  return estimated_seconds(FactorMethod::skyline, skyline_flops) >= SKYLINE_CLEARLY_FAST;
}

bool sparse_is_faster(double skyline_flops, double sparse_flops) {
  return estimated_seconds(FactorMethod::sparse, sparse_flops) <
         estimated_seconds(FactorMethod::skyline, skyline_flops);
}

double skyline_flops(const SkylineProfile& sky) {
  double flops = 0;
  for (int i = 0; i < sky.rows; i++) {
    const int first = i - sky.height[i] + 1;
    for (int c = first; c < i; c++) flops += 2.0 * (c - std::max(first, c - sky.height[c] + 1));
    flops += 3.0 * (sky.height[i] - 1);
  }
  return flops;
}

void choose_factor_method(DirectFactor& f, const CompressedRows& rows, int n, int factors) {
  f.method = FactorMethod::skyline;
  f.sparse.reset();
  const bool sparse = std::strcmp(SOLVER, "SPARSE") == 0;
  const bool automatic = std::strcmp(SOLVER, "AUTO") == 0;
  if (!sparse && !automatic) {
    std::printf("Solver: SKYLINE\n");
    return;
  }
  const double sky_flops = automatic ? skyline_flops(f.sky) : 0.0;
  const double sky_seconds = estimated_seconds(FactorMethod::skyline, sky_flops);
  if (automatic && !sparse_analysis_worthwhile(sky_flops)) {
    std::printf("Solver AUTO: skyline %.3e flops %.1f[MB] about %.3f[s]: SKYLINE\n", sky_flops,
                factor_memory_mb(f.sky), sky_seconds);
    std::printf("Solver: SKYLINE\n");
    return;
  }
  SparseEstimate& e = f.estimate;
  f.sparse = sparse_analyse(rows, n, e);
  if (f.sparse == nullptr) {
    std::printf("Solver: SKYLINE (the sparse analysis failed)\n");
    return;
  }
  if (factors * e.megabytes > MEMORY_SIZE) {
    std::printf("Sparse factor %.1f[MB] x %d does not fit MEMORY_SIZE=%.0f[MB]: the skyline solver "
                "is used\n", e.megabytes, factors, MEMORY_SIZE);
    f.sparse.reset();
    std::printf("Solver: SKYLINE\n");
    return;
  }
  if (automatic) {
    const bool take_sparse = sparse_is_faster(sky_flops, e.flops);
    std::printf("Solver AUTO: skyline %.3e flops %.1f[MB] about %.3f[s], sparse %.3e flops %.1f[MB] "
                "about %.3f[s]: %s\n", sky_flops, factor_memory_mb(f.sky), sky_seconds, e.flops,
                e.megabytes, estimated_seconds(FactorMethod::sparse, e.flops),
                take_sparse ? "SPARSE" : "SKYLINE");
    if (!take_sparse) {
      f.sparse.reset();
      std::printf("Solver: SKYLINE\n");
      return;
    }
  }
  f.method = FactorMethod::sparse;
  print_sparse_choice(e);
}

LdlResult factor_direct(DirectFactor& f, const std::vector<double>& A, const CompressedRows& rows,
                        double pivot_tolerance, const AnalysisProgress* progress) {
  if (f.method == FactorMethod::skyline) {
    const LdlResult r = my_LDLsky_HD_Ksky(A, rows, f.sky, f.blocks, f.D, pivot_tolerance, progress);
    f.negative_pivots = negative_pivot_count(f.D);
    return r;
  }
  report_progress(progress, "sparse factorisation", 0.0);
  if (cancel_requested(progress)) return {false, -1, 0.0, true};
  const WallClock clock;
  std::printf("  Sparse LL^T K_sparse\n");
  const SparseFactorResult r = sparse_factorise(*f.sparse, A, pivot_tolerance);
  if (!r.ok) {
    if (r.bad_row >= 0)
      std::printf("\nError: pivot D[%d]=%.3e is zero, not finite or negligible against the diagonal "
                  "%.3e: the structure is not supported or is a mechanism\n", r.bad_row, r.pivot,
                  r.diagonal);
    return {false, r.bad_row, r.pivot};
  }
  f.negative_pivots = r.negative_pivots;
  if (r.negative_pivots > 0) std::printf("Warning   %d negative pivots\n", r.negative_pivots);
  std::printf("   Sparse LL^T K_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  return {true, -1, 0.0};
}

bool solve_direct(DirectFactor& f, double* x, const double* b) {
  if (f.method == FactorMethod::skyline) return my_LDLsky_HD_solve(x, b, f.sky, f.D, f.blocks);
  return sparse_solve(*f.sparse, x, b, 1);
}

bool solve_direct_columns(DirectFactor& f, double* X, const double* B, int q) {
  const int n = f.rows();
  if (f.method == FactorMethod::sparse) return sparse_solve(*f.sparse, X, B, q);
  const int threads = std::max(std::min(N_THREADS, q), 1);
  int failures = 0;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) reduction(+ : failures)
  for (int j = 0; j < q; j++)
    if (!my_LDLsky_HD_solve(X + static_cast<size_t>(j) * n, B + static_cast<size_t>(j) * n, f.sky,
                            f.D, f.blocks))
      failures++;
  return failures == 0;
}

bool factor_mass(MassFactor& w, const std::vector<double>& M, const CompressedRows& rows,
                 DirectFactor& k, const AnalysisProgress* progress) {
  w.method = k.method;
  if (k.method == FactorMethod::skyline)
    return my_WWsky_HD_Msky(M, rows, k.sky, k.blocks, progress);
  report_progress(progress, "sparse mass factorisation", 0.0);
  if (cancel_requested(progress)) return false;
  const WallClock clock;
  std::printf("  Sparse WW M_sparse\n");
  if (!sparse_mass_factor(*k.sparse, M)) return false;
  std::printf("   Sparse WW M_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  return true;
}

bool mass_Wt_solve(const MassFactor& w, DirectFactor& k, double* x, const double* y) {
  if (w.method == FactorMethod::skyline) return Wt_solve(x, y, k.sky, k.blocks);
  return sparse_mass_Wt_solve(*k.sparse, x, y);
}

void release_mass(const MassFactor& w, DirectFactor& k) {
  if (w.method == FactorMethod::sparse) sparse_release_mass(*k.sparse);
}

}  // namespace quarzel
