// What a thread of the explicit step's loops costs and what it gains: the time of an empty loop
// on the program's loop pool and of an empty OpenMP region (their threads spinning, and asleep
// after a pause), and one core's time per item of each kind of loop on a 64000-element
// hexahedral block, with the grain that gives a thread 50 microseconds of work beside the grain
// the loops use (src/model/loop_threads.h). Run: bench_loop_grain [largest team]
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "analysis/hexa_block.h"
#include "common/quiet_stdout.h"
#include "model/loop_threads.h"
#include "model/settings.h"
#include "model/thread_policy.h"

using namespace quarzel;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Median of `repeats` timings of f, in seconds.
template <class F>
double median_time(int repeats, const F& f) {
  std::vector<double> t;
  for (int r = 0; r < repeats; r++) {
    const auto t0 = Clock::now();
    f();
    t.push_back(seconds_since(t0));
  }
  std::nth_element(t.begin(), t.begin() + repeats / 2, t.end());
  return t[repeats / 2];
}

// Median time of one empty loop (loop()), each after `pause` with nothing to do.
template <class Loop>
double empty_loop(std::chrono::microseconds pause, const Loop& loop) {
  std::vector<double> t;
  for (int r = 0; r < 401; r++) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    const auto t0 = Clock::now();
    loop();
    t.push_back(seconds_since(t0));
  }
  std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
  return t[t.size() / 2];
}

void print_grain(const char* kind, double seconds_per_item, int used) {
  std::fprintf(stderr, "  %-34s %9.1f ns per item   grain for 50 us: %7.0f   used: %d\n", kind,
               1e9 * seconds_per_item, 50e-6 / seconds_per_item, used);
}

}  // namespace

int main(int argc, char** argv) {
  const int all = argc > 1 ? std::atoi(argv[1]) : affinity_cores();
  std::fprintf(stderr,
               "an empty loop of 8 items a thread, median of 401 (right after the last; after "
               "2 ms idle):\n");
  std::vector<double> sink(8 * static_cast<size_t>(all));
  std::atomic<int> arrived{0};
  loop_grain = 1;
  for (int t = 2; t <= all; t *= 2) {
    N_THREADS = t;
    const auto pool = [&] { parallel_items(8 * t, 1, [&](long long i) { sink[i] = 1.0; }); };
    const auto team = [&] {
#pragma omp parallel num_threads(t)
      arrived.fetch_add(1, std::memory_order_relaxed);
    };
    using us = std::chrono::microseconds;
    std::fprintf(stderr,
                 "  %2d threads: loop pool %6.1f us; %7.1f us   OpenMP team %6.1f us; %7.1f us\n",
                 t, 1e6 * empty_loop(us(0), pool), 1e6 * empty_loop(us(2000), pool),
                 1e6 * empty_loop(us(0), team), 1e6 * empty_loop(us(2000), team));
  }
  loop_grain = 0;

  quarzel_bench::HexaBlock block{40, 40, 40};
  quarzel_bench::install_block(block);
  quarzel_bench::install_run(block);
  N_THREADS = 1;
  ExplicitState& s = explicit_state;
  {
    quarzel_bench::QuietStdout quiet;
    explicit_setup();
    int stop = 0;
    explicit_steps(1, 3, &stop);
  }
  std::fprintf(stderr, "one core's time per item (%d hexahedra, %d nodes):\n", element_num,
               point_num);
  std::vector<double> a(1 << 20, 1.0), b(1 << 20, 2.0);
  const double value = median_time(21, [&] {
    parallel_items(static_cast<long long>(a.size()), kValueGrain,
                   [&](long long i) { a[i] = a[i] + b[i]; });
  });
  print_grain("array entry (v += w)", value / a.size(), kValueGrain);
  std::vector<double> Q(3 * static_cast<size_t>(point_num));
  const double node = median_time(21, [&] { gather_forces(s.topo, s.scratch.data(), Q.data()); });
  print_grain("node (sum of its element forces)", node / point_num, kNodeGrain);
  StressFields& inc = s.increments;
  const StressIncrements out{inc.gp_stress.data(), inc.gp_strain.data(), inc.node_sig.data(),
                             inc.node_eps.data()};
  const double element = median_time(5, [&] {
    update_stress_hex8(s.topo, s.mats, s.du_full.data(), node_cur.data(),
                       analysis_fields.gp_stress.data(), s.gp_mises_prev.data(),
                       s.gp_plastic_strain.data(), out, s.scratch.data());
  });
  print_grain("hexahedron (plastic stress update)", element / element_num, kElementGrain);
  return 0;
}
