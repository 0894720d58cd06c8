// Cost of the explicit hexahedron per element and step: the 8-point element's stress update
// (eight points, their gradients and its internal force) against the one-point element's (the
// centre, the hourglass forces of the stiffness form and its internal force), each timed as the
// element loop the run calls, on one thread, on a 40 x 40 x 20 block of steel hexahedra with
// plasticity on and a small uneven increment. Prints nanoseconds per element and their ratio,
// then the whole step (forces, motion, update) of both. Run: bench_one_point_hexa [repeats]
// [8|1|both] [nx ny nz] (8 or 1: only that element, for a profiler's count of its instructions;
// a smaller block keeps the state in the caches)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

quarzel_bench::HexaBlock block{40, 40, 20};

// The block free of supports and walls, its steps those of the explicit benchmarks.
void install_block() {
  quarzel_bench::install_block(block);
  bc.clear();
  bc_num = 0;
  d_time = 1e-7;
  end_time = 1e-5;
  output_frequency = 1000000;
  plastic_analysis = 1;
  gravity_axis = -1;
  ana_type = AnalysisType::explicit_dynamics;
  ti_current = 1;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds per call of the run's element loop, the median of `repeats` calls, and of one whole
// time step.
struct Timing {
  double loop = 0.0, step = 0.0;
  bool stopped = false;  // the steps ended early, so their time says nothing
};

Timing time_element_loop(bool one_point, int repeats) {
  install_block();
  hexa8_one_point = one_point ? 1 : 0;
  N_THREADS = 1;
  ExplicitState& s = explicit_state;
  std::vector<double> du(3 * static_cast<size_t>(point_num));
  for (size_t p = 0; p < du.size(); p++) du[p] = 1e-7 * std::sin(0.37 * p);
  std::vector<double> times;
  Timing t;
  {
    quarzel_bench::QuietStdout quiet;
    explicit_setup();
    StressFields& inc = s.increments;
    const StressIncrements out{inc.gp_stress.data(), inc.gp_strain.data(), inc.node_sig.data(),
                               inc.node_eps.data()};
    for (int r = 0; r < repeats; r++) {
      const auto t0 = std::chrono::steady_clock::now();
      if (one_point)
        update_stress_hex8_one_point(s.topo, s.mats, s.hexa8_one_point_state, du.data(),
                                     node_cur.data(), d_time, analysis_fields.gp_stress.data(),
                                     s.gp_mises_prev.data(), s.gp_plastic_strain.data(), out,
                                     s.scratch.data());
      else
        update_stress_hex8(s.topo, s.mats, du.data(), node_cur.data(),
                           analysis_fields.gp_stress.data(), s.gp_mises_prev.data(),
                           s.gp_plastic_strain.data(), out, s.scratch.data());
      times.push_back(seconds_since(t0));
    }
    explicit_finish();
    // The element loop calls above moved the element state with no motion to match: the whole
    // steps start from a fresh set-up.
    install_block();
    explicit_setup();
    int stop = 0;
    explicit_steps(1, 3, &stop);
    const auto t0 = std::chrono::steady_clock::now();
    explicit_steps(3, 3 + repeats, &stop);
    t.step = seconds_since(t0) / repeats;
    t.stopped = stop != 0;
    explicit_finish();
  }
  std::sort(times.begin(), times.end());
  t.loop = times[times.size() / 2];
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
  const char* only = argc > 2 ? argv[2] : "";
  if (argc > 5) {
    block.nx = std::max(1, std::atoi(argv[3]));
    block.ny = std::max(1, std::atoi(argv[4]));
    block.nz = std::max(1, std::atoi(argv[5]));
  }
  std::fprintf(stderr, "hexahedron element loop, %d elements, one thread, median of %d calls\n",
               block.nx * block.ny * block.nz, repeats);
  if (only[0] == '8' || only[0] == '1') {
    const Timing t = time_element_loop(only[0] == '1', repeats);
    std::fprintf(stderr, "  %s element loop: %7.1f ns per element\n",
                 only[0] == '1' ? "one-point" : "8-point",
                 1e9 * t.loop / (block.nx * block.ny * block.nz));
    return 0;
  }
  const Timing eight = time_element_loop(false, repeats);
  const Timing one = time_element_loop(true, repeats);
  const double n = block.nx * block.ny * block.nz;
  std::fprintf(stderr, "  8-point element loop:   %7.1f ns per element\n", 1e9 * eight.loop / n);
  std::fprintf(stderr, "  one-point element loop: %7.1f ns per element\n", 1e9 * one.loop / n);
  std::fprintf(stderr, "  ratio 8-point / one-point: %.2f\n", eight.loop / one.loop);
  std::fprintf(stderr,
               "  whole step: 8-point %.1f ns, one-point %.1f ns per element (ratio %.2f)%s\n",
               1e9 * eight.step / n, 1e9 * one.step / n, eight.step / one.step,
               eight.stopped || one.stopped ? " (a run stopped early: not a figure)" : "");
  return 0;
}
