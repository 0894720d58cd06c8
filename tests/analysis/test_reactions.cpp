// Support reactions of linear static runs: equilibrium with the applied loads on every element
// type and through a rigid element, the cantilever's root force and moment, the split between
// two supports.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "analysis/nonlinear_static.h"
#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model/reaction_results.h"
#include "model/run_results.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

bool run_static() {
  ana_type = AnalysisType::linear_static;
  testing::internal::CaptureStdout();
  const bool ok = run_static_eigen();
  testing::internal::GetCapturedStdout();
  return ok;
}

quarzel_test::BlockModel beam(int type) {
  quarzel_test::BlockModel m;
  m.nx = 6;
  m.ny = 2;
  m.nz = 2;
  m.Lx = 3.0;
  m.Ly = 0.4;
  m.Lz = 0.5;
  m.element_type = type;
  return m;
}

// The largest component of |a + b| against the scale.
double imbalance(const double a[3], const double b[3]) {
  double most = 0.0;
  for (int k = 0; k < 3; k++) most = std::max(most, std::fabs(a[k] + b[k]));
  return most;
}

// Sum of the reactions + sum of the applied loads = 0, forces and moments about the origin, to
// 1e-9 of the load (moments of the load times the model's size).
TEST(Reactions, BalanceTheAppliedLoads) {
  struct Case {
    const char* name;
    std::function<void()> model;
    double load, size;
  };
  const std::array<double, 6> tip = {3.0, 3.0, -1, 1, -1, 1};
  auto skew_loads = [&] {
    quarzel_test::add_area_force(2, -2e5, tip);
    quarzel_test::add_area_force(1, 7e4, tip);
    const double corner[3] = {3.0, 0.4, 0.5};
    quarzel_test::add_point_force(0, 3e4, corner);
  };
  const Case cases[] = {
      {"hexahedra",
       [&] {
         quarzel_test::make_block_model(beam(0));
         quarzel_test::add_plane_support(0, 0.0);
         skew_loads();
       },
       2e5, 3.0},
      {"4-node tetrahedra",
       [&] {
         quarzel_test::make_block_model(beam(1));
         quarzel_test::add_plane_support(0, 0.0);
         skew_loads();
       },
       2e5, 3.0},
      {"10-node tetrahedra",
       [&] {
         quarzel_test::make_block_model(beam(2));
         quarzel_test::add_plane_support(0, 0.0);
         skew_loads();
       },
       2e5, 3.0},
      {"rigid end block under a rigid force off its axis",
       [&] {
         quarzel_test::make_block_model(beam(0));
         quarzel_test::add_plane_support(0, 0.0);
         RigidElement e{};
         std::strcpy(e.name, "end");
         e.point[0] = 2.75;
         e.point[1] = 0.1;
         const double box[6] = {2.4, 3.1, -1, 2, -1, 2};
         std::copy(box, box + 6, e.region);
         rigid_element.assign(1, e);
         rigid_element_num = 1;
         RigidForce f{};
         std::strcpy(f.rigid_name, "end");
         f.dir = 2;
         f.value = -1e6;
         rigid_force.assign(1, f);
         rigid_force_num = 1;
       },
       1e6, 3.0},
  };
  for (const Case& c : cases) {
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::static_settings();
    c.model();
    const bool ok = run_static();
    rigid_element.clear();
    rigid_element_num = 0;
    rigid_force.clear();
    rigid_force_num = 0;
    ASSERT_TRUE(ok) << c.name;
    ASSERT_EQ(run_reactions.size(), 1u) << c.name;
    const SetReactions& r = run_reactions[0];
    double largest_load = 0.0;
    for (double f : r.loads.force) largest_load = std::max(largest_load, std::fabs(f));
    EXPECT_NEAR(largest_load, c.load, 1e-12 * c.load) << c.name;
    EXPECT_LT(imbalance(r.total.force, r.loads.force), 1e-9 * c.load) << c.name;
    EXPECT_LT(imbalance(r.total.moment, r.loads.moment), 1e-9 * c.load * c.size) << c.name;
    ASSERT_EQ(r.records.size(), 1u);
    for (int k = 0; k < 3; k++) EXPECT_EQ(r.records[0].sum.force[k], r.total.force[k]) << c.name;
  }
}

// A cantilever along x clamped at x = 0 with P along z spread over its tip x = L: the root
// carries -P and the moment of P about the origin, -(L, y, z) x P with the tip face's centre
// (L, b/2, h/2): M_y = P L, M_x = -P b / 2.
TEST(Reactions, CantileverRootCarriesTheTipLoadAndItsMoment) {
  for (int type : {0, 1, 2}) {
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::static_settings();
    const quarzel_test::BlockModel m = beam(type);
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(0, 0.0);
    const double P = -1e4;
    quarzel_test::add_area_force(2, P, {m.Lx, m.Lx, -1, 1, -1, 1});
    ASSERT_TRUE(run_static()) << type;
    const SetReactions& r = run_reactions.at(0);
    EXPECT_NEAR(r.total.force[2], -P, 1e-9 * std::fabs(P)) << type;
    EXPECT_NEAR(r.total.force[0], 0.0, 1e-9 * std::fabs(P)) << type;
    EXPECT_NEAR(r.total.moment[1], P * m.Lx, 1e-9 * std::fabs(P) * m.Lx) << type;
    EXPECT_NEAR(r.total.moment[0], -P * m.Ly / 2, 1e-9 * std::fabs(P) * m.Lx) << type;
    // Every held node carries its share, and only held nodes do.
    int carrying = 0;
    for (int n = 0; n < point_num; n++) {
      const double* f = &r.node_force[3 * n];
      const bool held = node_xyz[3 * n] == 0.0;
      if (!held) {
        EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0.0) << n;
      }
      carrying += held && f[2] != 0.0;
    }
    EXPECT_GT(carrying, 0);
  }
}

// A beam held at both ends and loaded at its middle: by symmetry each end carries half the load,
// and the two records add up to the total.
TEST(Reactions, SymmetricBeamSplitsTheLoadBetweenItsEnds) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  const quarzel_test::BlockModel m = beam(0);
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  quarzel_test::add_plane_support(0, m.Lx);
  std::strcpy(bc[0].name, "left");
  std::strcpy(bc[1].name, "right");
  const double P = 5e4;
  quarzel_test::add_area_force(2, -P, {m.Lx / 2, m.Lx / 2, -1, 1, -1, 1});
  ASSERT_TRUE(run_static());
  const SetReactions& r = run_reactions.at(0);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].name, "left");
  EXPECT_EQ(r.records[0].nodes, 9);
  for (const RecordReaction& rec : r.records)
    EXPECT_NEAR(rec.sum.force[2], P / 2, 1e-6 * P) << rec.name;
  EXPECT_NEAR(r.records[0].sum.force[2] + r.records[1].sum.force[2], r.total.force[2], 1e-9 * P);
}

// A cantilever bent far by a tip load in four load steps: every step's record carries the
// support reaction that balances the step's load to its convergence limit, and the largest
// displacement, at the tip and growing with the load.
TEST(Reactions, NonlinearStepsCarryTheirReactionAndLargestDisplacement) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  NL_CONV = 1e-6;
  NL_STATIC = 1;
  N_THREADS = 2;
  quarzel_test::BlockModel m = beam(0);
  m.nx = 12;
  m.Lz = 0.1;
  m.ny = 1;
  m.nz = 1;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  // Point forces on the four tip nodes: the load steps ramp them.
  const double P = -4e6;
  for (double y : {0.0, m.Ly})
    for (double z : {0.0, m.Lz}) {
      const double tip[3] = {m.Lx, y, z};
      quarzel_test::add_point_force(2, P / 4, tip);
    }
  mode_num = 4;
  iteration = 30;
  ana_type = AnalysisType::nonlinear_static;
  testing::internal::CaptureStdout();
  const NonlinearResult result = nonlinear_static();
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.ok) << log;
  ASSERT_EQ(result.steps.size(), 4u);
  ASSERT_EQ(run_reactions.size(), 4u);
  double before = 0.0;
  for (const NonlinearStep& step : result.steps) {
    const double load = P * step.load_factor;
    EXPECT_NEAR(step.reaction.force[2], -load, 1e-5 * std::fabs(P)) << step.step;
    EXPECT_NEAR(step.reaction.force[2], run_reactions[step.step - 1].total.force[2], 1e-9 * 1e6);
    EXPECT_NEAR(node_xyz[3 * step.max_displacement_node], m.Lx, 1e-12) << step.step;
    EXPECT_GT(step.max_displacement, before) << step.step;
    before = step.max_displacement;
  }
  // The last step's tip has swung far enough for the load's lever arm to shrink visibly.
  EXPECT_GT(before, 0.05 * m.Lx);
}

}  // namespace
