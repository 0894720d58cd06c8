// What the run's history costs an explicit time step: a 50 000-element hexahedral block (50 x 50 x
// 20 steel elements, base held, plasticity on, a rigid wall coming down on the top) stepped with
// the history off, with a row every step, every 2nd, every 3rd (runs of up to 6000 steps: the
// most rows a run gets) and every 10th step (runs of 20000 steps; the works are summed every
// step in all four). Prints the median step time of each over alternating repetitions and its
// ratio to the step without history, and checks that the history leaves the state bit for bit
// as it was. Run: bench_explicit_history_cost [steps per measurement] [repetitions] [threads]
// [interval] With an interval (0: the history off) only that measurement runs, once: the
// instructions of 10 steps are those of valgrind --tool=callgrind on 11 steps less those on 1.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "analysis/hexa_block.h"
#include "common/quiet_stdout.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/settings.h"

using namespace quarzel;

namespace {

const quarzel_bench::HexaBlock kBlock{50, 50, 20};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One measurement: a fresh set-up, two steps to touch the state, then `steps` timed steps.
// interval 0: the history off. Returns the time per step; node_cur is the state after them.
double step_time(int steps, int interval) {
  quarzel_bench::install_block(kBlock);
  quarzel_bench::install_run(kBlock);
  end_time = 1e-3;  // long enough for every measurement; frames far apart
  quarzel_bench::QuietStdout quiet;
  explicit_setup();
  ExplicitState& s = explicit_state;
  s.history.on = interval > 0;
  s.history.interval = std::max(interval, 1);
  int stop = 0;
  explicit_steps(1, 3, &stop);
  const auto t0 = std::chrono::steady_clock::now();
  explicit_steps(3, 3 + steps, &stop);
  return seconds_since(t0) / steps;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  N_THREADS = argc > 3 ? std::max(1, std::atoi(argv[3])) : std::min(4, omp_get_num_procs());
  if (argc > 4) {
    const double t = step_time(steps, std::atoi(argv[4]));
    std::fprintf(stderr, "interval %s: %.3f ms per step\n", argv[4], 1e3 * t);
    return 0;
  }
  const int intervals[] = {0, 1, 2, 3, 10};
  std::fprintf(stderr,
               "explicit history cost, %d hexahedra, %d threads, %d steps x %d repetitions\n",
               kBlock.nx * kBlock.ny * kBlock.nz, N_THREADS, steps, repetitions);
  std::vector<double> times[5];
  std::vector<double> reference;
  bool same = true;
  for (int r = 0; r < repetitions; r++)
    for (int k = 0; k < 5; k++) {
      times[k].push_back(step_time(steps, intervals[k]));
      if (reference.empty()) reference = node_cur;
      same &= std::memcmp(reference.data(), node_cur.data(), node_cur.size() * sizeof(double)) == 0;
    }
  const double off = median(times[0]);
  std::fprintf(stderr, "  history off:          %8.3f ms per step\n", 1e3 * off);
  for (int k = 1; k < 5; k++)
    std::fprintf(stderr, "  a row every %2d steps: %8.3f ms per step, %.3f x the step without\n",
                 intervals[k], 1e3 * median(times[k]), median(times[k]) / off);
  std::fprintf(stderr, "  the same state with and without the history: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
