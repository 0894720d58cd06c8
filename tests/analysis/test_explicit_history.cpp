// The history of explicit runs: the energy balance of undamped, damped, loaded, prescribed,
// rigid, wall, contact and plastic runs; the walls' damper on the relative velocity; the rows of
// the history table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/wall_forces.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "explicit_models.h"
#include "model/analysis_info.h"
#include "model/history_table.h"
#include "model/model_reader.h"
#include "model/model_reader_fixture.h"
#include "model/run_results.h"
#include "results/history_file.h"
#include "results/history_summary.h"

namespace {

using namespace quarzel;
using quarzel_test::BlockModel;
using quarzel_test::QuietRun;

BlockModel bar(int type) {
  BlockModel m;
  m.nx = 10;
  m.Lx = 1.0;
  m.Ly = m.Lz = 0.1;
  m.element_type = type;
  m.E = 2.1e11;
  m.nu = 0.3;
  m.rho = 7850;
  return m;
}

double column(const HistoryTable& t, std::size_t row, const char* name) {
  const int c = t.find(name);
  EXPECT_GE(c, 0) << name;
  return c >= 0 ? t.at(row, c) : NAN;
}

// The largest magnitude of a column.
double largest(const HistoryTable& t, const char* name) {
  double most = 0.0;
  for (std::size_t r = 0; r < t.row_count(); r++)
    most = std::max(most, std::fabs(column(t, r, name)));
  return most;
}

struct BalanceCase {
  const char* name;
  std::function<void()> model;
  const char* grows;  // a work or energy column that the case must raise above 1 % of the total
};

// Every run's balance |E_kin + E_strain + E_plastic + E_damping - W_ext| / max(E_kin, E_strain,
// W_ext) stays below 1 % at every history row, with the case's own work or energy at work.
TEST(ExplicitEnergy, BalanceClosesOnEveryKindOfRun) {
  const std::array<double, 6> end = {0.999, 1.1, -1, 1, -1, 1};
  const std::vector<BalanceCase> cases = {
      {"hexahedral bar under a sudden end load",
       [&] {
         quarzel_test::make_block_model(bar(0));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(1e-6, 6e-4, 100);
         quarzel_test::add_box_force(0, "2e5", end);
       },
       history_column::load_work},
      {"4-node tetrahedral bar under a sudden end load",
       [&] {
         quarzel_test::make_block_model(bar(1));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(5e-7, 6e-4, 100);
         quarzel_test::add_box_force(0, "2e5", end);
       },
       history_column::load_work},
      {"10-node tetrahedral bar under a sudden end load",
       [&] {
         quarzel_test::make_block_model(bar(2));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(2.5e-7, 6e-4, 100);
         quarzel_test::add_box_force(0, "2e5", end);
       },
       history_column::load_work},
      {"damped bar under gravity",
       [&] {
         quarzel_test::make_block_model(bar(0));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(1e-6, 6e-4, 100);
         gravity_axis = 2;
         gravity_sign = -1;
         C_alfa = 0.05;
       },
       history_column::damping},
      {"bar pulled at a prescribed velocity",
       [&] {
         quarzel_test::make_block_model(bar(0));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(1e-6, 6e-4, 100);
         quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, "1", end));
       },
       history_column::prescribed_work},
      {"free bar pushed through a rigid element",
       [&] {
         quarzel_test::make_block_model(bar(0));
         quarzel_test::explicit_settings(1e-6, 6e-4, 100);
         quarzel_test::push_rigid_end(0.15, {0.05, 0.05, 0.05}, "1e5");
       },
       history_column::load_work},
      {"block thrown onto a wall with damping and friction",
       [&] {
         BlockModel m = bar(0);
         m.nx = m.ny = m.nz = 3;
         m.Lx = m.Ly = m.Lz = 0.06;
         m.distort = [](double* x) { x[2] += 1e-4; };
         quarzel_test::make_block_model(m);
         quarzel_test::explicit_settings(2e-7, 3e-4, 100);
         quarzel_test::add_initial_velocity(
             quarzel_test::box_velocity(2, "-2", {-1, 1, -1, 1, -1, 1}));
         quarzel_test::add_initial_velocity(
             quarzel_test::box_velocity(0, "1", {-1, 1, -1, 1, -1, 1}));
         quarzel_test::add_plane_wall(2, 0.0, +1, 1e-3, 0.3, 0.1, 1e9);
       },
       history_column::wall_work},
      {"plastic bar crushed by a moving wall",
       [&] {
         quarzel_test::make_block_model(bar(0));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(1e-6, 6e-4, 100);
         quarzel_test::plastic_material(8.1e10, 2e8);
         quarzel_test::add_plane_wall(0, 1.0, -1, 5e-3, 0.2, 0.1, 1e10, "-5*time");
       },
       history_column::plastic},
      {"plastic bar crushed by a moving wall, one-point hexahedra",
       [&] {
         quarzel_test::make_block_model(bar(0));
         quarzel_test::add_plane_support(0, 0.0);
         quarzel_test::explicit_settings(1e-6, 6e-4, 100);
         hexa8_one_point = 1;
         quarzel_test::plastic_material(8.1e10, 2e8);
         quarzel_test::add_plane_wall(0, 1.0, -1, 5e-3, 0.2, 0.1, 1e10, "-5*time");
       },
       history_column::plastic},
      {"block thrown onto a wall, one-point hexahedra with viscous hourglass control",
       [&] {
         BlockModel m = bar(0);
         m.nx = m.ny = m.nz = 3;
         m.Lx = m.Ly = m.Lz = 0.06;
         m.distort = [](double* x) { x[2] += 1e-4; };
         quarzel_test::make_block_model(m);
         quarzel_test::explicit_settings(2e-7, 3e-4, 100);
         hexa8_one_point = 1;
         hourglass_viscous = 1;
         hourglass_coefficient = 0.1;
         quarzel_test::add_initial_velocity(
             quarzel_test::box_velocity(2, "-2", {-1, 1, -1, 1, -1, 1}));
         quarzel_test::add_initial_velocity(
             quarzel_test::box_velocity(0, "1", {-0.01, 0.01, -0.01, 0.01, -1, 1}));
         quarzel_test::add_plane_wall(2, 0.0, +1, 1e-3, 0.3, 0.1, 1e9);
       },
       history_column::hourglass},
  };
  for (const BalanceCase& c : cases) {
    quarzel_test::ScopedWorkDir dir;
    c.model();
    QuietRun quiet;
    const bool ok = explicit_run();
    const std::string log = quiet.log();
    rigid_element_num = rigid_force_num = 0;
    rigid_element.clear();
    rigid_force.clear();
    ASSERT_TRUE(ok) << c.name << "\n" << log;
    const HistoryTable& t = run_history;
    ASSERT_GT(t.row_count(), 10u) << c.name;
    const double total = largest(t, history_column::external);
    EXPECT_GT(largest(t, c.grows), 0.01 * total) << c.name;
    EXPECT_LT(largest(t, history_column::energy_error), 0.01) << c.name;
  }
}

// Element contact: a soft block thrown down and sideways onto another held at its base, the
// contact's spring, damper (zeta 0.2) and friction (mu 0.3) between them. The contact's work
// (its dissipation included) closes the balance to 1 %.
TEST(ExplicitEnergy, BalanceClosesThroughElementContact) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::reset_store();
  std::ofstream("blocks.ana")
      << "blocks explicit\nd_time 2e-4\nend_time 0.06\noutput_frequency 100\nC_alfa 0\n"
         "Gravity off\nPlastic off\nElement_contact on\n"
         "ELEMENT_CONTACT\n  face part area 1e7 0.2 0.05 0.3 -1 2 -1 2 0.4 0.6\n%\n"
         "INITIAL_VELOCITY\n  down z area -1.0 -1 2 -1 2 0.50009 1.1\n"
         "  across x area 0.5 -1 2 -1 2 0.50009 1.1\n%\nEND\n";
  const auto loaded = quarzel_test::load_model_text(
      "blocks.txt",
      "material_info\n  SOFT 1000 1e7 0.3\n%\n"
      "part_info\n  lower red SOFT RECT 1 1 0.5 2 2 1 0 0 0 0 0 0\n"
      "  upper blue SOFT RECT 0.8 0.8 0.5 3 3 1 0.1 0.1 0.5001 0 0 0\n%\n"
      "boundary_condition\n  base xy inf 0 0 0 0 0 0\n%\nEND\n");
  ASSERT_TRUE(loaded.ok) << loaded.out;
  QuietRun quiet;
  load_analysis_info();
  N_THREADS = 2;
  ti_current = 1;
  ana_type = AnalysisType::explicit_dynamics;
  const bool ok = explicit_run();
  ASSERT_TRUE(ok) << quiet.log();
  const HistoryTable& t = run_history;
  const double total = largest(t, history_column::external);
  EXPECT_GT(largest(t, history_column::contact_work), 0.01 * total);
  EXPECT_GT(largest(t, "contact_normal"), 0.0);
  EXPECT_GT(largest(t, "contact_friction"), 0.0);
  EXPECT_LT(largest(t, history_column::energy_error), 0.01);
}

// The initial velocities' kinetic energy is 1/2 rho V v^2 and stands as work at time 0.
TEST(ExplicitEnergy, InitialKineticEnergyIsHalfMassTimesSpeedSquared) {
  quarzel_test::ScopedWorkDir dir;
  BlockModel m = bar(0);
  quarzel_test::make_block_model(m);
  quarzel_test::explicit_settings(1e-6, 1e-5, 5);
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(1, "3", {-1, 2, -1, 1, -1, 1}));
  QuietRun quiet;
  ASSERT_TRUE(explicit_run());
  const double expected = 0.5 * m.rho * m.Lx * m.Ly * m.Lz * 9.0;
  EXPECT_NEAR(column(run_history, 0, history_column::kinetic), expected, 1e-9 * expected);
  EXPECT_NEAR(column(run_history, 0, history_column::external), expected, 1e-9 * expected);
}

// A wall's damper and friction act on the node's velocity relative to the wall. Closed forms for
// a node of mass m and diagonal stiffness k_d: damping -2 zeta sqrt(k_d m) times the relative
// normal speed along the normal, friction mu |N| against the relative slip. The plane is a
// ceiling at z = 0.2 (its layer above it); the cylinder a tube of radius 0.1 round the z axis.
TEST(RigidWallForce, DamperAndFrictionActOnTheRelativeVelocity) {
  struct Case {
    const char* name;
    int type;               // 1 plane, 2 cylinder
    const char* motion[3];  // the wall's displacement
    double x[3], v[3];
    double expected[3];  // in units of the damper 2 zeta sqrt(k_d m) times 1 m/s, the
                         // friction mu k 1e-4 and the spring k 1e-4
  };
  const double zeta = 0.2, k = 1e8, mu = 0.3, m = 2.0, kd = 5e7, T = 1e-3;
  const double damper = 2.0 * zeta * std::sqrt(kd * m), friction = mu * k * 1e-4, spring = k * 1e-4;
  const std::vector<Case> cases = {
      {"node at rest, plane coming down at 20 m/s",
       1,
       {"0", "0", "-20*time"},
       {0, 0, 0.2 - 20 * T},
       {0, 0, 0},
       {0, 0, -20 * damper}},
      {"node moving with the plane",
       1,
       {"0", "0", "-20*time"},
       {0, 0, 0.2 - 20 * T},
       {0, 0, -20},
       {0, 0, 0}},
      {"node 0.1 mm in, sliding at 3 m/s under a plane at rest",
       1,
       {"0", "0", "0"},
       {0, 0, 0.2001},
       {3, 0, 0},
       {-friction, 0, -spring}},
      {"node 0.1 mm in, at rest under a plane sliding at 3 m/s",
       1,
       {"3*time", "0", "0"},
       {0, 0, 0.2001},
       {0, 0, 0},
       {friction, 0, -spring}},
      {"node on a tube at rest, moving outwards at 2 m/s",
       2,
       {"0", "0", "0"},
       {0.1, 0, 0.5},
       {2, 0, 0},
       {-2 * damper, 0, 0}},
      {"node on a tube at rest, moving round it",
       2,
       {"0", "0", "0"},
       {0.1, 0, 0.5},
       {0, 2, 0},
       {0, 0, 0}},
      {"node at rest on a tube moving at 2 m/s",
       2,
       {"2*time", "0", "0"},
       {0.1 + 2 * T, 0, 0.5},
       {0, 0, 0},
       {2 * damper, 0, 0}},
  };
  for (const Case& c : cases) {
    quarzel_test::explicit_settings(1e-6, 1.0, 1);
    RigidWall w{};
    w.wall_type = c.type;
    w.axis = 2;
    w.side = -1;
    const double p[4] = {1e-3, mu, zeta, k};
    std::copy(p, p + 4, w.param);
    const double plane[6] = {-1, 1, -1, 1, 0.2, 0.2}, tube[6] = {0, 0, 0, 0.1, 1.0, 0};
    std::copy(c.type == 1 ? plane : tube, (c.type == 1 ? plane : tube) + 6, w.region);
    for (int a = 0; a < 3; a++)
      std::snprintf(w.motion_expr[a], sizeof w.motion_expr[a], "%s", c.motion[a]);
    rigid_wall.assign(1, w);
    rigid_wall_num = 1;
    point_num = 1;
    quarzel::time = T;
    const double mass[3] = {m, m, m}, stiffness[3] = {kd, kd, kd};
    double f[3] = {0, 0, 0};
    wall_forces(f, c.x, c.v, mass, stiffness);
    for (int a = 0; a < 3; a++)
      EXPECT_NEAR(f[a], c.expected[a], 1e-6 * (20 * damper + spring)) << c.name << ", axis " << a;
  }
  rigid_wall.clear();
  rigid_wall_num = 0;
}

// The history of a run: one row at time 0 and at most about 2000 more at a fixed step interval
// (every 3rd step at the most), every output frame among them, the last step last, and no other
// step; its file holds the same numbers.
TEST(ExplicitHistoryTable, RowsAtAFixedIntervalAndEveryFrame) {
  struct Case {
    int steps, frames, interval;
  };
  const Case cases[] = {{4999, 333, 3}, {600, 100, 3}, {9001, 1000, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::make_block_model(bar(0));
    quarzel_test::add_plane_support(0, 0.0);
    const double dt = 1e-7;
    quarzel_test::explicit_settings(dt, c.steps * dt, c.frames);
    quarzel_test::add_box_force(0, "1e4", {0.999, 1.1, -1, 1, -1, 1});
    QuietRun quiet;
    ASSERT_TRUE(explicit_run());
    const HistoryTable& t = run_history;
    const int time = t.find(history_column::time);
    ASSERT_EQ(time, 0);
    EXPECT_EQ(t.units[0], "s");
    std::vector<long> steps;
    for (std::size_t r = 0; r < t.row_count(); r++)
      steps.push_back(std::lround(t.at(r, time) / dt));
    ASSERT_EQ(steps.back(), c.steps);
    std::vector<long> expected = {0};
    for (long n = 1; n <= c.steps; n++)
      if (n % c.interval == 0 || n % c.frames == 0 || n == c.steps) expected.push_back(n);
    EXPECT_EQ(steps, expected);
    EXPECT_LE(t.row_count(), 2020u);
    HistoryTable back;
    ASSERT_TRUE(read_history_file(history_file_path(model_file_name), back));
    ASSERT_EQ(back.names, t.names);
    EXPECT_EQ(back.units, t.units);
    ASSERT_EQ(back.values.size(), t.values.size());
    for (std::size_t i = 0; i < t.values.size(); i++)
      EXPECT_NEAR(back.values[i], t.values[i], 1e-11 * std::fabs(t.values[i]) + 1e-300) << i;
  }
}

// The default model: the pipe crushed by the wall at 20 m/s. Its energy balance closes (plastic
// dissipation + strain + kinetic energy = the walls' work), and once the impact has rung out the
// wall pushes with the same force with its damper (zeta 0.1) as without (a damper between the
// wall and the nodes moving with it does nothing).
TEST(ExplicitDefaultModelHistory, BalanceClosesAndTheDamperLeavesThePlateauForce) {
  double plateau[2] = {};
  for (int run = 0; run < 2; run++) {
    quarzel_test::ScopedWorkDir dir;
    QuietRun quiet;
    quarzel_test::reset_store();
    for (const char* ext : {".txt", ".ana"})
      std::filesystem::copy_file(
          quarzel_test::source_path(std::string("data/buckle_pipe_plastic2_v207") + ext),
          std::string("buckle_pipe_plastic2_v207") + ext);
    std::strcpy(model_file_name, "buckle_pipe_plastic2_v207.txt");
    N_THREADS = 2;
    const bool loaded = load_model();
    quarzel_test::explicit_settings(0.0, 0.0, 1);
    load_analysis_info();
    end_time = 2e-4;
    if (run == 1) rigid_wall[0].param[2] = 0.0;
    ana_type = AnalysisType::explicit_dynamics;
    ti_current = 1;
    const bool ran = loaded && explicit_run();
    const std::string log = quiet.log();
    ASSERT_TRUE(ran) << log;
    const HistoryTable& t = run_history;
    const std::size_t last = t.row_count() - 1;
    const double plastic = column(t, last, history_column::plastic);
    const double balance = plastic + column(t, last, history_column::strain) +
                           column(t, last, history_column::kinetic);
    const double wall = column(t, last, history_column::wall_work);
    EXPECT_GT(plastic, 0.5 * wall) << run;
    EXPECT_NEAR(balance, wall, 0.01 * wall) << run;
    // The undamped strike makes the first steps' balance the least close (1.5 % at 0.3 us).
    EXPECT_LT(largest(t, history_column::energy_error), run == 0 ? 0.01 : 0.02) << run;
    const HistorySummary s = summarise_history(t);
    ASSERT_EQ(s.walls.size(), 1u);
    plateau[run] = s.walls[0].plateau_force;
  }
  EXPECT_NEAR(plateau[0], plateau[1], 0.02 * plateau[1]);
}

}  // namespace
