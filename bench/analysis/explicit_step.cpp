// Throughput of the explicit time step on a 64000-element hexahedral block (40 x 40 x 40 steel
// elements, base held, plasticity on, a rigid wall pressing the top): time steps per second,
// integration-point updates per second (8 points per element and step, each with its stress
// update and its share of the internal force; the whole step's time counts) and
// the parallel efficiency, for 1, 2, 4, 8 and all threads; also the updates per second of the
// process's CPU time, which on one thread is the core's throughput even where other programs
// share the core. The one-thread state is compared bit
// for bit with every other thread count. Run: bench_explicit_step [steps per thread count]
// [largest thread count] [nx ny nz]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "analysis/hexa_block.h"
#include "common/quiet_stdout.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/thread_policy.h"

using namespace quarzel;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::min(std::atoi(argv[1]), 90)) : 10;
  const int all = argc > 2 ? std::atoi(argv[2]) : affinity_cores();
  quarzel_bench::HexaBlock block{40, 40, 40};
  if (argc > 5) block = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
  std::vector<int> counts;
  for (int t : {1, 2, 4, 8})
    if (t <= all) counts.push_back(t);
  if (all > 8) counts.push_back(all);
  std::fprintf(stderr, "explicit step, %d hexahedra, %d steps per thread count\n",
               block.nx * block.ny * block.nz, steps);
  std::vector<double> reference;
  double one_thread = 0.0;
  for (int threads : counts) {
    quarzel_bench::install_block(block);
    quarzel_bench::install_run(block);
    N_THREADS = threads;
    double step_time = 0.0, cpu_time = 0.0;
    {
      quarzel_bench::QuietStdout quiet;
      explicit_setup();
      int stop = 0;
      explicit_steps(1, 3, &stop);  // first touch of the state
      const auto t0 = std::chrono::steady_clock::now();
      const std::clock_t c0 = std::clock();
      explicit_steps(3, 3 + steps, &stop);
      step_time = seconds_since(t0) / steps;
      cpu_time = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / steps;
    }
    const bool same = reference.empty() || std::memcmp(reference.data(), node_cur.data(),
                                                       node_cur.size() * sizeof(double)) == 0;
    if (reference.empty()) {
      reference = node_cur;
      one_thread = step_time;
    }
    const double updates = 8.0 * element_num / step_time;
    std::fprintf(stderr,
                 "  threads %2d: %7.2f steps/s  %.3e point updates/s (%.3e per thread, %.3e per "
                 "CPU second)  efficiency %5.1f%%  same bits as 1 thread: %s\n",
                 threads, 1.0 / step_time, updates, updates / threads, 8.0 * element_num / cpu_time,
                 100.0 * one_thread / (step_time * threads), same ? "yes" : "NO");
  }
  return 0;
}
