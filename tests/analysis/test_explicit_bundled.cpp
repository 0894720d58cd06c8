// The default model, a steel pipe crushed by a moving rigid wall with plasticity, and the
// thread-count independence of explicit runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "common/busy_loop.h"
#include "common/log_files.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "fem/stress_recovery.h"
#include "model/analysis_info.h"
#include "model/history_table.h"
#include "model/loop_threads.h"
#include "model/model_reader.h"
#include "model/run_results.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

// Total force along z that the walls applied to the model in the last step. (Evaluated again
// after the step, with the wall moved on by the step's travel but the nodes not yet pushed,
// it would come out 13 kN low at this model's penalty stiffness.)
double wall_reaction_z() {
  double total = 0.0;
  for (int n = 0; n < point_num; n++) total += explicit_state.wall_full[3 * n + 2];
  return total;
}

// The pipe (A = 6.16e-4 m^2 of steel, Sy = 235 MPa) is squashed at A Sy = 145 kN: once the wall
// has pushed the top past the elastic shortening (0.23 mm) the reaction stays a little above
// that load, raised by the inertia of the 20 m/s crush and the growing section, and no stress
// rises above Sy.
TEST(ExplicitDefaultModel, WallReactionSettlesNearTheSquashLoad) {
  quarzel_test::ScopedWorkDir dir;
  QuietRun quiet;
  ASSERT_TRUE(quarzel_test::set_up_bundled_explicit("buckle_pipe_plastic2_v207"));
  std::vector<double> reaction;
  int stop = 0;
  for (int n = 1; n + 100 <= 2001 && stop == 0; n += 100) {
    explicit_steps(n, n + 100, &stop);
    reaction.push_back(-wall_reaction_z());
  }
  double peak_mises = 0.0;
  for (size_t i = 0; i < analysis_fields.gp_stress.size(); i += 6)
    peak_mises = std::max(peak_mises, mises_stress(&analysis_fields.gp_stress[i]));
  explicit_finish();
  quiet.log();
  ASSERT_EQ(stop, 0);
  const double squash = 6.16e-4 * 2.35e8;
  // From 0.5 ms / 5000 * 500 = 0.05 ms on: wall travel 1 mm, four times the elastic shortening.
  for (size_t k = 5; k < reaction.size(); k++) {
    EXPECT_GT(reaction[k], squash) << k;
    EXPECT_LT(reaction[k], 1.2 * squash) << k;
  }
  EXPECT_LE(peak_mises, 2.35e8 * (1 + 1e-9));
}

struct ThreadRun {
  std::vector<double> frames, stresses, history;
  std::map<std::string, std::string> files;
};

// A plastic block pressed by a moving wall, on `threads` threads with every loop split; type 3
// is the one-point hexahedron.
ThreadRun run_block(int type, int threads) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::BlockModel m;
  m.nx = 6;
  m.ny = m.nz = 2;
  m.Lx = 0.3;
  m.Ly = m.Lz = 0.1;
  m.element_type = type % 3;
  quarzel_test::make_block_model(m);
  quarzel_test::explicit_settings(1e-7, 3e-6, 10);
  hexa8_one_point = type == 3 ? 1 : 0;
  N_THREADS = threads;
  loop_grain = 1;  // every loop of this small model on all its threads
  quarzel_test::plastic_material(m.E / 2.6, 1e8);
  quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, "-2", {0, 0, -1, 1, -1, 1}));
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(2, "1", {0.15, 1, -1, 1, -1, 1}));
  quarzel_test::add_plane_wall(0, 0.3, -1, 0.01, 0.3, 0.1, 1e9, "-5*time");
  QuietRun quiet;
  const bool ok = explicit_run();
  loop_grain = 0;
  EXPECT_TRUE(ok) << type;
  quiet.log();
  return {mode_vec, node_stress, run_history.values, quarzel_test::log_files()};
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The element loops write per-element blocks and gather them node by node in element order,
// and every loop hands out its items in dynamic chunks: 1, 2, 3 and 5 threads give the same
// bits and the same result files, for every element type, while other threads keep cores busy
// and so change the order in which the chunks are taken.
TEST(ExplicitThreads, AnyThreadCountGivesTheSameBits) {
  for (int type : {0, 1, 2, 3}) {
    const ThreadRun one = run_block(type, 1);
    double moved = 0.0;
    for (double u : one.frames) moved = std::max(moved, std::fabs(u));
    EXPECT_GT(moved, 1e-6) << type;
    ASSERT_FALSE(one.files.empty()) << type;
    ASSERT_FALSE(one.history.empty()) << type;
    quarzel_test::BusyLoops loops(2);
    for (int threads : {2, 3, 5}) {
      const ThreadRun many = run_block(type, threads);
      EXPECT_TRUE(same_bits(one.frames, many.frames)) << type << " " << threads;
      EXPECT_TRUE(same_bits(one.stresses, many.stresses)) << type << " " << threads;
      EXPECT_TRUE(same_bits(one.history, many.history)) << type << " " << threads;
      EXPECT_TRUE(one.files == many.files) << type << " " << threads;
    }
  }
}

}  // namespace
