#include "solver/direct_factor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "model/loop_threads.h"
#include "model/report.h"
#include "model/settings.h"
#include "solver/distributed_factor.h"
#include "solver/mass_factor.h"
#include "solver/sturm_check.h"
#include "solver/wall_clock.h"

namespace quarzel {

namespace {

// Speeds measured with bench_direct_solvers on beams and cubes of 6e3 to 2.6e5 DOF. On one core
// the skyline tiles run at 21 to 41 GFLOP/s, the supernodal updates at 26 to 50 (the more, the
// larger the fronts); the lower ends of the large models are taken. Five threads factorise 1.6 to
// 3.9 times faster with the skyline tiles and 0.9 to 2.2 times with the sparse BLAS (which gains
// little on small fronts): per thread beyond the first, 0.4 and 0.2 of a core. No more than five
// threads were measured, so none are counted beyond them. A solution passes twice over the
// factor at the speed of memory: 1.0 ns a skyline value, 0.7 ns a supernodal one, on any number
// of threads.
constexpr double SKYLINE_GFLOPS = 25.0;
constexpr double SPARSE_GFLOPS = 35.0;
constexpr double SKYLINE_THREAD_GAIN = 0.4;
constexpr double SPARSE_THREAD_GAIN = 0.2;
constexpr int MEASURED_THREADS = 5;
constexpr double SKYLINE_SOLVE_NS = 1.0;
constexpr double SPARSE_SOLVE_NS = 0.7;

// The symbolic analysis (METIS ordering and supernodes) takes 2.9 to 4.1 microseconds an
// equation. AUTO spends it only when the skyline solver's estimate is several times larger:
// otherwise the analysis costs about what the sparse solver could save.
constexpr double ANALYSIS_SECONDS_PER_ROW = 3.5e-6;
constexpr double ANALYSIS_WORTH = 4.0;

void print_sparse_choice(const SparseEstimate& e) {
  std::printf(
      "Solver: SPARSE (CHOLMOD supernodal Cholesky), ordering=%s, fill=%.2f, "
      "factor=%.0f entries, %.1f[MB]\n",
      e.ordering.c_str(), e.matrix_entries > 0 ? e.entries / e.matrix_entries : 0.0, e.entries,
      e.megabytes);
  // Every BLAS call of the sparse solver runs on one thread: its supernodes and their tiles
  // are spread over the threads instead.
  std::printf("BLAS: %s\n", loaded_blas(1).c_str());
}

}  // namespace

double estimated_seconds(FactorMethod method, const FactorCost& cost, const FactorUse& use,
                         int threads) {
  const bool skyline = method == FactorMethod::skyline;
  const int counted = std::min(std::max(threads, 1), MEASURED_THREADS) - 1;
  const double speed = (skyline ? SKYLINE_GFLOPS : SPARSE_GFLOPS) * 1e9 *
                       (1.0 + (skyline ? SKYLINE_THREAD_GAIN : SPARSE_THREAD_GAIN) * counted);
  const double solve = cost.entries * (skyline ? SKYLINE_SOLVE_NS : SPARSE_SOLVE_NS) * 1e-9;
  return cost.flops / speed + use.solves * solve;
}

bool sparse_analysis_worthwhile(double skyline_seconds, int n) {
  return skyline_seconds > ANALYSIS_WORTH * ANALYSIS_SECONDS_PER_ROW * n;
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

void choose_factor_method(DirectFactor& f, const CompressedRows& rows, int n,
                          const FactorUse& use) {
  f.method = FactorMethod::skyline;
  f.sparse.reset();
  f.mumps.reset();
  const bool sparse = std::strcmp(SOLVER, "SPARSE") == 0;
  const bool automatic = std::strcmp(SOLVER, "AUTO") == 0;
  if (std::strcmp(SOLVER, "MUMPS") == 0 || (automatic && rank_count() > 1)) {
    if (automatic) std::printf("Solver AUTO: %d ranks: MUMPS\n", rank_count());
    choose_mumps(f);
    return;
  }
  if (rank_count() > 1)
    std::printf("Note: the in-process solvers run on rank 0; the other %d ranks wait\n",
                rank_count() - 1);
  if (!sparse && !automatic) {
    std::printf("Solver: SKYLINE\n");
    return;
  }
  const int threads = std::max(N_THREADS, 1);
  const FactorCost sky{automatic ? skyline_flops(f.sky) : 0.0, static_cast<double>(f.sky.Ls_num)};
  const double sky_seconds = estimated_seconds(FactorMethod::skyline, sky, use, threads);
  if (automatic && !sparse_analysis_worthwhile(sky_seconds, n)) {
    std::printf("Solver AUTO: skyline %.3e flops %.1f[MB] about %.3f[s]: SKYLINE\n", sky.flops,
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
  if (use.factors * e.megabytes > MEMORY_SIZE) {
    std::printf(
        "Sparse factor %.1f[MB] x %d does not fit MEMORY_SIZE=%.0f[MB]: the skyline solver "
        "is used\n",
        e.megabytes, use.factors, MEMORY_SIZE);
    f.sparse.reset();
    std::printf("Solver: SKYLINE\n");
    return;
  }
  if (automatic) {
    const double sparse_seconds =
        estimated_seconds(FactorMethod::sparse, {e.flops, e.entries}, use, threads);
    const bool take_sparse = sparse_seconds < sky_seconds;
    std::printf(
        "Solver AUTO: skyline %.3e flops %.1f[MB] about %.3f[s], sparse %.3e flops %.1f[MB] "
        "about %.3f[s]: %s\n",
        sky.flops, factor_memory_mb(f.sky), sky_seconds, e.flops, e.megabytes, sparse_seconds,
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
  if (f.method == FactorMethod::mumps) return factor_mumps(f, A, rows, pivot_tolerance, progress);
  report_progress(progress, "sparse factorisation", 0.0);
  if (cancel_requested(progress)) return {false, -1, 0.0, true};
  const WallClock clock;
  std::printf("  Sparse LL^T K_sparse\n");
  const SparseFactorResult r = sparse_factorise(*f.sparse, A, pivot_tolerance);
  if (!r.ok) {
    if (r.bad_row >= 0)
      report_error(
          "\nError: pivot D[%d]=%.3e is zero, not finite or negligible against the diagonal "
          "%.3e: the structure is not supported or is a mechanism\n",
          r.bad_row, r.pivot, r.diagonal);
    return {false, r.bad_row, r.pivot};
  }
  f.negative_pivots = r.negative_pivots;
  if (r.negative_pivots > 0) report_warning("Warning   %d negative pivots\n", r.negative_pivots);
  std::printf("   Sparse LL^T K_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  return {true, -1, 0.0};
}

bool solve_direct(DirectFactor& f, double* x, const double* b) {
  if (f.method == FactorMethod::skyline) return my_LDLsky_HD_solve(x, b, f.sky, f.D, f.blocks);
  if (f.method == FactorMethod::mumps) return solve_mumps(f, x, b, 1);
  return sparse_solve(*f.sparse, x, b, 1);
}

bool solve_direct_columns(DirectFactor& f, double* X, const double* B, int q) {
  const int n = f.rows();
  if (f.method == FactorMethod::sparse) return sparse_solve(*f.sparse, X, B, q);
  if (f.method == FactorMethod::mumps) return solve_mumps(f, X, B, q);
  std::atomic<int> failures{0};
  parallel_for(q, 1, work_threads(static_cast<double>(q) * f.sky.Ls_num, kValueGrain, q),
               [&](long long j) {
                 if (!my_LDLsky_HD_solve(X + static_cast<size_t>(j) * n,
                                         B + static_cast<size_t>(j) * n, f.sky, f.D, f.blocks))
                   failures++;
               });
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
