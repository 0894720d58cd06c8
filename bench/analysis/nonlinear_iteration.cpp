// One Newton iteration of the nonlinear static analysis split into its phases on the clamped
// hexahedral bar (10 x 10 x nz elements; nz = 300 gives 1.1e5 DOF) under a stress state: the
// tangent stiffness, the internal force, the factorisation and solution, and the stress
// increment, each element phase at 1, 2, 4 and all threads. Prints seconds per phase, the
// element phases against the factorisation, and the speed-up and parallel efficiency.
//
//   bench_nonlinear_iteration [--nz=300] [--max-threads=N] [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/factor_and_solve.h"
#include "analysis/nonlinear_kernels.h"
#include "solver/clamped_bar.h"
#include "solver/quiet_seconds.h"

namespace {

using namespace quarzel;

int g_nz = 300;
int g_max_threads = 0;

struct Bench : quarzel_bench::ClampedBar {
  CompressedRows full_rows;  // rows of the unsupported model, as cal_K_tangent fills them
  std::vector<double> gp, du;
  StressFields increments;  // reused from iteration to iteration, as the driver does
  std::map<std::string, std::map<int, double>> seconds;  // phase -> threads -> s
  double factor_seconds = 0;
};
Bench g;

void set_up() {
  quarzel_bench::QuietStdout quiet;
  quarzel_bench::load_clamped_bar("nonlinear_bar.txt", g_nz);
  quarzel_bench::number_clamped_bar(g);
  quarzel_bench::assemble_clamped_bar(g);
  const int npe = nodes_per_element();
  count_KM_entries(g.full_rows.row_len, g.full_rows.row_start, npe);
  g.full_rows.cols.assign(g.full_rows.row_start.back() + g.full_rows.row_len.back(), 0);
  make_KM_index(g.full_rows.row_len, g.full_rows.row_start, g.full_rows.cols, npe);
  reset_analysis_state();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  g.gp.resize(analysis_fields.gp_stress.size());
  for (double& s : g.gp) s = 1e6 * d(rng);
  analysis_fields.gp_stress = g.gp;  // the summed stress the increments turn
  g.du.resize(fn);
  for (double& v : g.du) v = 1e-6 * d(rng);
}

// The phase once to size its arrays and fault in its pages, then timed.
void run_phase(benchmark::State& state, const std::string& phase) {
  const int threads = static_cast<int>(state.range(0));
  N_THREADS = threads;
  std::vector<double> K(g.full_rows.cols.size()), Q(fn_free);
  auto work = [&] {
    if (phase == "Kmat") {
      std::fill(K.begin(), K.end(), 0.0);
      cal_K_tangent(g.full_rows, K, node_cur.data(), g.gp.data(), g.Dmat, 8);
    } else if (phase == "cal_QF") {
      std::fill(Q.begin(), Q.end(), 0.0);
      cal_QF(node_cur.data(), g.gp.data(), Q.data());
    } else {
      cal_stress(g.du.data(), g.dof_map.data(), node_cur.data(), g.Dmat, g.increments,
                 &analysis_fields);
    }
  };
  quarzel_bench::quiet_seconds(work);
  for (auto _ : state) {
    const double s = quarzel_bench::quiet_seconds(work);
    state.SetIterationTime(s);
    // With --benchmark_repetitions the table keeps the fastest run (the machine may be shared).
    auto [at, fresh] = g.seconds[phase].emplace(threads, s);
    if (!fresh) at->second = std::min(at->second, s);
  }
}

void BM_Factorisation(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> u;
    const double s = quarzel_bench::quiet_seconds(
        [&] { factor_and_solve(g.rows, g.K, g.F, g.free_list.data(), u); });
    state.SetIterationTime(s);
    g.factor_seconds = s;
  }
}

void report() {
  std::printf("\nDOF %d (%d free), %d elements, factorisation and solution %.3f s\n", fn_free, fn,
              element_num, g.factor_seconds);
  std::printf("%-11s %8s %10s %9s %11s %11s\n", "phase", "threads", "seconds", "speed-up",
              "efficiency", "/ factor");
  for (const auto& [phase, by_threads] : g.seconds) {
    const double one = by_threads.begin()->second;
    for (const auto& [threads, s] : by_threads)
      std::printf("%-11s %8d %10.4f %9.2f %10.0f%% %11.3f\n", phase.c_str(), threads, s, one / s,
                  100.0 * one / s / threads, s / g.factor_seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; i++) {
    if (std::strncmp(argv[i], "--nz=", 5) == 0)
      g_nz = std::atoi(argv[i] + 5);
    else if (std::strncmp(argv[i], "--max-threads=", 14) == 0)
      g_max_threads = std::atoi(argv[i] + 14);
    else
      rest.push_back(argv[i]);
  }
  FREE_HD_SIZE = 1e9;
  MEMORY_SIZE = 1e6;
  DIV_MEMORY_SIZE = 1;
  set_up();
  const int all = g_max_threads > 0 ? g_max_threads : omp_get_max_threads();
  for (const char* phase : {"Kmat", "cal_QF", "cal_stress"}) {
    auto* bm =
        benchmark::RegisterBenchmark(phase, [phase](benchmark::State& s) { run_phase(s, phase); });
    for (int t : {1, 2, 4})
      if (t < all) bm->Arg(t);
    bm->Arg(all)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  }
  benchmark::RegisterBenchmark("factorisation", BM_Factorisation)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  report();
  return 0;
}
