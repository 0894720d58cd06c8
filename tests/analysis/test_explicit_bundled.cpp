// The default model, a steel pipe crushed by a moving rigid wall with plasticity, and the
// thread-count independence of explicit runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/loop_threads.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "fem/stress_recovery.h"
#include "model/analysis_info.h"
#include "model/model_reader.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

// Total force along z that the walls applied to the model in the last step. (Evaluated again
// after the step, with the wall moved on by the step's travel but the nodes not yet pushed,
// it would come out 13 kN low at this model's penalty stiffness.)
double wall_reaction_z() {
  double total = 0.0;
  for (int n = 0; n < point_num; n++) total += explicit_state.contact_full[3 * n + 2];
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

// The element loops write per-element blocks and gather them node by node in element order,
// so one thread and several give the same bits, for every element type (3: the one-point
// hexahedron).
TEST(ExplicitThreads, OneAndSeveralThreadsGiveTheSameBits) {
  for (int type : {0, 1, 2, 3}) {
    std::vector<double> frames[2], stresses[2];
    for (int run = 0; run < 2; run++) {
      quarzel_test::ScopedWorkDir dir;
      quarzel_test::BlockModel m;
      m.nx = 6;
      m.ny = m.nz = 2;
      m.Lx = 0.3;
      m.Ly = m.Lz = 0.1;
      m.element_type = type % 3;
      quarzel_test::make_block_model(m);
      quarzel_test::explicit_settings(1e-7, 5e-6, 10);
      hexa8_one_point = type == 3 ? 1 : 0;
      N_THREADS = run == 0 ? 1 : 3;
      loop_grain = 8;  // every loop of this small model on its three threads
      quarzel_test::plastic_material(m.E / 2.6, 1e8);
      quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, "-2", {0, 0, -1, 1, -1, 1}));
      quarzel_test::add_initial_velocity(
          quarzel_test::box_velocity(2, "1", {0.15, 1, -1, 1, -1, 1}));
      quarzel_test::add_plane_wall(0, 0.3, -1, 0.01, 0.3, 0.1, 1e9, "-5*time");
      QuietRun quiet;
      ASSERT_TRUE(explicit_run()) << type;
      quiet.log();
      frames[run] = mode_vec;
      stresses[run] = node_stress;
    }
    loop_grain = 1024;
    ASSERT_EQ(frames[0].size(), frames[1].size());
    EXPECT_EQ(0, std::memcmp(frames[0].data(), frames[1].data(), frames[0].size() * sizeof(double)))
        << type;
    EXPECT_EQ(
        0, std::memcmp(stresses[0].data(), stresses[1].data(), stresses[0].size() * sizeof(double)))
        << type;
    double moved = 0.0;
    for (double u : frames[0]) moved = std::max(moved, std::fabs(u));
    EXPECT_GT(moved, 1e-6) << type;
  }
}

}  // namespace
