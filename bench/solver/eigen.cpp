// Eigen analyses of a clamped hexahedral bar (RECT part, 10 x 10 x nz elements; nz = 275 gives
// 1.0e5 DOF) beside one static solve of the same model: seconds of the static factorisation and
// solution, of 10 modes by subspace iteration and by the Lanczos method, their ratios to the
// static time, and the speed-up of the parallel vector solves (16 vectors) on 1, 2, 4 and all
// threads.
//
//   bench_eigen [--nz=275] [--modes=10] [--memory=8000] [--threads=N]
// --memory (MB) below the factor size cuts the factors into blocks; --threads sets the thread
// count of the eigen runs (default: all the machine offers).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clamped_bar.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "quiet_seconds.h"
#include "solver/compressed_rows.h"
#include "solver/direct_factor.h"
#include "solver/eigen_common.h"
#include "solver/lanczos.h"
#include "solver/skyline.h"
#include "solver/subspace_iteration.h"

namespace {

using namespace quarzel;

int g_nz = 275;
int g_modes = 10;
double g_memory = 8000;
int g_threads = 0;

struct Bench : quarzel_bench::ClampedBar {
  DirectFactor f;  // the skyline factor of K
  double static_seconds = 0, subspace_seconds = 0, lanczos_seconds = 0;
  std::vector<std::pair<int, double>> solve_seconds;  // threads, seconds of 16 vector solves
  std::vector<double> subspace_freq, lanczos_freq;
} g;

using quarzel_bench::quiet_seconds;

void prepare() {
  quarzel_bench::load_clamped_bar("bench_eigen_bar.txt", g_nz);
  quarzel_bench::number_clamped_bar(g);
  quarzel_bench::assemble_clamped_bar(g);
  MEMORY_SIZE = g_memory;
  DIV_MEMORY_SIZE = 1;
  skyline_profile(g.f.sky, g.rows, fn);
  divide_L_blocks(g.f.sky, DIV_MEMORY_SIZE, diag_num, g.f.blocks);
}

void static_solve() {
  std::vector<double> u(fn);
  factor_direct(g.f, g.K, g.rows, STATIC_PIVOT_TOLERANCE);
  solve_direct(g.f, u.data(), g.F.data());
}

// One eigen method on the reduced model; fn, mode_num and the globals are set as the driver does.
void eigen_run(bool lanczos, std::vector<double>& freq) {
  const int free_count = fn;
  mode_num = g_modes;
  iteration = 100;
  C_EIGEN_SHIFT = 0.001;
  bc_num = 1;
  N_THREADS = g_threads;
  const EigenModes found =
      lanczos ? lanczos_method(g.rows, g.K, g.M, g.free_list, EIGEN_START_SHIFT)
              : subspace_iteration(g.rows, g.K, g.M, g.free_list, EIGEN_START_SHIFT);
  freq = found.frequency;
  fn = free_count;
}

void BM_Prepare(benchmark::State& s) {
  for (auto _ : s) s.SetIterationTime(quiet_seconds(prepare));
  s.counters["DOF"] = fn;
}
void BM_Static(benchmark::State& s) {
  for (auto _ : s) s.SetIterationTime(g.static_seconds = quiet_seconds(static_solve));
}
void BM_Subspace(benchmark::State& s) {
  for (auto _ : s)
    s.SetIterationTime(g.subspace_seconds =
                           quiet_seconds([] { eigen_run(false, g.subspace_freq); }));
  s.counters["x_static"] = g.subspace_seconds / g.static_seconds;
}
void BM_Lanczos(benchmark::State& s) {
  for (auto _ : s)
    s.SetIterationTime(g.lanczos_seconds = quiet_seconds([] { eigen_run(true, g.lanczos_freq); }));
  s.counters["x_static"] = g.lanczos_seconds / g.static_seconds;
}
// 16 vector solves (M x, then the factor files forward and back) on `threads` threads, with the
// factor of K from the static stage.
void BM_VectorSolves(benchmark::State& s) {
  const int threads = static_cast<int>(s.range(0));
  const int q = 16, n = fn;
  std::vector<double> X, Xbar(static_cast<size_t>(n) * q);
  set_start_vectors(X, n, q, false);
  for (auto _ : s) {
    N_THREADS = threads;
    const double t = quiet_seconds([&] { solve_block(Xbar, X, q, g.rows, g.M, g.f); });
    s.SetIterationTime(t);
    g.solve_seconds.emplace_back(threads, t);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  g_threads = omp_get_max_threads();
  for (int i = 0; i < argc; i++) {
    if (std::strncmp(argv[i], "--nz=", 5) == 0)
      g_nz = std::atoi(argv[i] + 5);
    else if (std::strncmp(argv[i], "--modes=", 8) == 0)
      g_modes = std::atoi(argv[i] + 8);
    else if (std::strncmp(argv[i], "--memory=", 9) == 0)
      g_memory = std::atof(argv[i] + 9);
    else if (std::strncmp(argv[i], "--threads=", 10) == 0)
      g_threads = std::atoi(argv[i] + 10);
    else
      rest.push_back(argv[i]);
  }
  FREE_HD_SIZE = 1e9;
  const int all = omp_get_max_threads();
  for (auto* bm : {benchmark::RegisterBenchmark("prepare", BM_Prepare),
                   benchmark::RegisterBenchmark("static_factor_and_solve", BM_Static),
                   benchmark::RegisterBenchmark("subspace_modes", BM_Subspace),
                   benchmark::RegisterBenchmark("lanczos_modes", BM_Lanczos)})
    bm->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("vector_solves_16", BM_VectorSolves)
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Arg(all)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();

  std::printf(
      "\nDOF %d, diag_num %d, Ls_num %lld (mean height %.0f), %d block(s), %d modes, "
      "%d threads for the eigen runs\n",
      fn, diag_num, g.f.sky.Ls_num, static_cast<double>(g.f.sky.Ls_num) / std::max(fn, 1),
      g.f.blocks.count, g_modes, g_threads);
  std::printf("  static factor + solve %8.3f s\n", g.static_seconds);
  std::printf("  subspace iteration    %8.3f s  = %.2f x static (goal <= 4)\n", g.subspace_seconds,
              g.subspace_seconds / g.static_seconds);
  std::printf("  Lanczos method        %8.3f s  = %.2f x static (goal <= 3)\n", g.lanczos_seconds,
              g.lanczos_seconds / g.static_seconds);
  const size_t lowest = std::min({g.subspace_freq.size(), g.lanczos_freq.size(), size_t(3)});
  std::vector<double> lf = g.lanczos_freq;
  std::sort(lf.begin(), lf.end());
  for (size_t k = 0; k < lowest; k++)
    std::printf("  mode %zu: subspace %.6f Hz, Lanczos %.6f Hz\n", k + 1, g.subspace_freq[k],
                lf[k]);
  double one = 0;
  for (auto& [threads, s] : g.solve_seconds) {
    if (threads == 1) one = s;
    std::printf("  16 vector solves on %2d threads %8.3f s, speed-up %.2f, efficiency %.0f%%\n",
                threads, s, one / s, 100.0 * one / s / threads);
  }
  benchmark::Shutdown();
  return 0;
}
