// The explicit set-up: time and frame counts, the console lines a user reads, and the models and
// settings it refuses or warns about before any step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_state.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

int count_steps(const std::string& log) {
  int n = 0;
  for (size_t at = log.find("########## Time:"); at != std::string::npos;
       at = log.find("########## Time:", at + 1))
    n++;
  return n;
}

void small_block() {
  quarzel_test::BlockModel m;
  m.nx = 2;
  m.Lx = 2.0;
  quarzel_test::make_block_model(m);
}

TEST(ExplicitSetup, TimeAndFrameCountsKeepTheLastStep) {
  quarzel_test::ScopedWorkDir dir;
  small_block();
  quarzel_test::explicit_settings(0.001, 1.0, 100);
  unstable_step_go_on = 1;  // a step above the stable one: only the counts matter here
  QuietRun quiet;
  const bool ok = explicit_setup();
  const int steps = explicit_state.time_num, frames = explicit_state.out_time_num;
  explicit_finish();
  const std::string log = quiet.log();
  ASSERT_TRUE(ok) << log;
  EXPECT_EQ(steps, 1001);
  EXPECT_EQ(frames, 11);
  EXPECT_EQ(mode_num, 11);
  EXPECT_DOUBLE_EQ(end_time, 1.0);
  EXPECT_EQ(fn, fn_free);
  size_t at = 0;
  for (const char* line :
       {"element_type=0\n", "diag_num=", "Set [K],[M]\n", "Mass total=", "Diag Mass total=",
        "Modified Diag Mass total=", "Mass check\n", "vk=", "K,M sparse complete\n",
        "Force Vector\n", "time_num = 1001\n", "out_time_num = 11\n",
        "Memory Size = ", "  c_ = ", "INITIAL_VELOCITY set\n", "Explicit Analysis Time:  "}) {
    const size_t next = log.find(line, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line;
    at = next + 1;
  }
}

// Meshes whose volume is known in closed form: the element types on a stretched block, one
// 1 x 1 x 2 hexahedron, a sheared and tapered hexahedral block (z scaled by 1 + x/2, which the
// trilinear map reproduces) and affinely distorted tetrahedra (the volume times the determinant).
struct MassCase {
  const char* what;
  quarzel_test::BlockModel block;
  bool one_point;
  double volume;
};

std::vector<MassCase> mass_cases() {
  auto block = [](int type, int nx, int ny, int nz, double Lx, double Ly, double Lz) {
    quarzel_test::BlockModel m;
    m.element_type = type;
    m.nx = nx, m.ny = ny, m.nz = nz;
    m.Lx = Lx, m.Ly = Ly, m.Lz = Lz;
    m.rho = 1000.0;
    return m;
  };
  quarzel_test::BlockModel tapered = block(0, 2, 3, 2, 2.0, 1.5, 1.0);
  tapered.distort = [](double* x) {
    x[2] *= 1.0 + 0.5 * x[0];
    x[0] += 0.3 * x[1];
  };
  quarzel_test::BlockModel affine_tetra = block(2, 2, 3, 1, 2.0, 1.5, 1.0);
  affine_tetra.distort = [](double* x) {
    x[2] = 1.7 * x[2] + 0.2 * x[0];
    x[0] += 0.3 * x[1];
  };
  quarzel_test::BlockModel affine_tetra4 = affine_tetra;
  affine_tetra4.element_type = 1;
  return {
      {"8-node hexahedra", block(0, 2, 3, 1, 2.0, 1.5, 1.0), false, 3.0},
      {"4-node tetrahedra", block(1, 2, 3, 1, 2.0, 1.5, 1.0), false, 3.0},
      {"10-node tetrahedra", block(2, 2, 3, 1, 2.0, 1.5, 1.0), false, 3.0},
      {"one 1 x 1 x 2 hexahedron", block(0, 1, 1, 1, 1.0, 1.0, 2.0), false, 2.0},
      {"one-point 1 x 1 x 2 hexahedron", block(0, 1, 1, 1, 1.0, 1.0, 2.0), true, 2.0},
      {"tapered hexahedra", tapered, false, 1.5 * (2.0 + 0.25 * 4.0)},
      {"distorted 10-node tetrahedra", affine_tetra, false, 3.0 * 1.7},
      {"distorted 4-node tetrahedra", affine_tetra4, false, 3.0 * 1.7},
  };
}

// The lumped masses of every axis sum to the density times the volume, so that a translation
// carries the same mass whatever its direction.
TEST(ExplicitSetup, LumpedMassOfEveryAxisIsTheBodysMass) {
  quarzel_test::ScopedWorkDir dir;
  for (const MassCase& c : mass_cases()) {
    quarzel_test::make_block_model(c.block);
    hexa8_one_point = c.one_point ? 1 : 0;
    quarzel_test::explicit_settings(1e-6, 0.0, 1);
    QuietRun quiet;
    const bool ok = explicit_setup();
    double total[3] = {};
    for (size_t i = 0; i < explicit_state.m.size(); i++)
      total[explicit_state.run.full_of[i] % 3] += explicit_state.m[i];
    const int steps = explicit_state.time_num;
    explicit_finish();
    quiet.log();
    ASSERT_TRUE(ok) << c.what;
    EXPECT_EQ(steps, 1);
    const double mass = c.block.rho * c.volume;
    for (int d = 0; d < 3; d++) EXPECT_NEAR(total[d], mass, 1e-12 * mass) << c.what << " " << d;
  }
}

// A free tapered block given one uniform velocity moves as a rigid body: its momentum is the
// body's mass times that velocity along x and along z, before and after stepping.
TEST(ExplicitSetup, TranslationMomentumIsTheSameAlongEveryAxis) {
  quarzel_test::ScopedWorkDir dir;
  const MassCase c = mass_cases()[5];
  quarzel_test::make_block_model(c.block);
  quarzel_test::explicit_settings(1e-6, 2e-5, 1);
  const std::array<double, 6> all = {-9, 9, -9, 9, -9, 9};
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(0, "2", all));
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(2, "3", all));
  QuietRun quiet;
  const bool ok = explicit_setup();
  ExplicitState& s = explicit_state;
  auto momentum = [&](int axis) {
    double p = 0.0;
    for (size_t i = 0; i < s.v.size(); i++)
      if (s.run.full_of[i] % 3 == axis) p += s.m[i] * s.v[i];
    return p;
  };
  const double p0[2] = {momentum(0), momentum(2)};
  int stop = 0;
  if (ok) explicit_steps(1, s.time_num, &stop);
  const double p1[2] = {momentum(0), momentum(2)};
  explicit_finish();
  const std::string log = quiet.log();
  ASSERT_TRUE(ok) << log;
  EXPECT_EQ(stop, 0);
  const double mass = c.block.rho * c.volume;
  EXPECT_NEAR(p0[0], 2.0 * mass, 1e-12 * mass);
  EXPECT_NEAR(p0[1], 3.0 * mass, 1e-12 * mass);
  EXPECT_NEAR(p1[0], 2.0 * mass, 1e-10 * mass);
  EXPECT_NEAR(p1[1], 3.0 * mass, 1e-10 * mass);
}

// Settings and models a run cannot step are refused with a message before any step.
TEST(ExplicitSetup, RefusesWhatCannotBeStepped) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"zero d_time", [] { d_time = 0.0; }, "d_time=0.000000e+00; the time increment must be"},
      {"negative d_time", [] { d_time = -1e-6; }, "the time increment must be a positive number"},
      {"zero output_frequency", [] { output_frequency = 0; }, "output_frequency=0;"},
      {"negative end_time", [] { end_time = -1.0; }, "end_time must be zero or positive"},
      {"endless run", [] { end_time = 1e9; }, "the count must stay below"},
      {"wall about r",
       [] {
         quarzel_test::add_plane_wall(2, 0.0, 1, 0.1, 0, 0, 1e6);
         rigid_wall[0].axis = 3;
         std::strcpy(rigid_wall[0].axis_name, "r");
       },
       "axis \"r\" is not x, y or z"},
      {"rotation of a box",
       [] {
         quarzel_test::add_initial_velocity(
             quarzel_test::box_velocity(4, "1", {-1, 9, -1, 9, -1, 9}));
       },
       "takes translations only"},
      {"no density", [] { material[0].p = 0.0; }, "has lumped mass 0.000000e+00 and damping"},
      // Once blamed on the density: "damping -nan".
      {"negative modulus", [] { material[0].E = -1.0; }, "Young's modulus E=-1.000000e+00"},
      {"incompressible material", [] { material[0].nyu = 0.5; }, "Poisson's ratio nyu=5.0"},
      {"an inverted element", [] { std::swap(ele_node[0], ele_node[1]); }, "inverted or folded"},
      // Once a write before the masters' mass array and an abort.
      {"overlapping rigid elements",
       [] {
         for (const char* name : {"left", "wide"}) {
           RigidElement re{};
           std::strcpy(re.name, name);
           const double region[6] = {-1, name[0] == 'l' ? 0.5 : 1.5, -1, 9, -1, 9};
           std::copy(region, region + 6, re.region);
           rigid_element.push_back(re);
         }
         rigid_element_num = 2;
       },
       "rigid elements 1 (left) and 2 (wide) both hold node"},
  };
  for (const Case& c : cases) {
    quarzel_test::ScopedWorkDir dir;
    small_block();
    quarzel_test::explicit_settings(1e-6, 1e-5, 1);
    c.spoil();
    QuietRun quiet;
    const bool ok = explicit_setup();
    const bool active = explicit_state.active;
    const std::string log = quiet.log();
    EXPECT_FALSE(ok) << c.what;
    EXPECT_FALSE(active) << c.what;
    EXPECT_NE(log.find(c.message), std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(fn, 3 * point_num) << c.what;
    explicit_finish();
  }
  quarzel_test::clear_model();
}

// A step above min 2 sqrt(m / k) is certain to blow up: told to go on, the set-up says so, and
// the run stops as soon as its kinetic energy outgrows what the initial velocity gave it, however
// slowly it grows, long before its numbers overflow. It fails and keeps only the frames before that
// step, whose displacements stay of the block's size.
TEST(ExplicitSetup, WarnsOfAnUnstableStepAndTheRunThatBlowsUpFails) {
  quarzel_test::ScopedWorkDir dir;
  small_block();
  quarzel_test::explicit_settings(1e-6, 0.0, 1);
  {
    QuietRun quiet;
    ASSERT_TRUE(explicit_setup());
  }
  double limit = INFINITY;
  for (size_t i = 0; i < explicit_state.m.size(); i++)
    limit = std::min(limit, 2.0 * std::sqrt(explicit_state.m[i] / explicit_state.k[i]));
  explicit_state = ExplicitState();
  for (double factor : {1.05, 3.0, 100.0}) {
    small_block();
    quarzel_test::explicit_settings(factor * limit, 20000 * factor * limit, 1);
    unstable_step_go_on = 1;
    quarzel_test::add_initial_velocity(quarzel_test::box_velocity(0, "1", {-1, 0.5, -1, 9, -1, 9}));
    QuietRun quiet;
    const bool ok = explicit_run();
    const std::string log = quiet.log();
    EXPECT_FALSE(ok) << factor;
    EXPECT_NE(log.find("exceeds the stable step"), std::string::npos) << log;
    EXPECT_NE(log.find("grows without bound"), std::string::npos) << factor;
    EXPECT_LT(count_steps(log), 20000) << factor;
    EXPECT_EQ(fn, fn_free);
    EXPECT_EQ(mode_num, count_steps(log)) << "frame 0 and one for every step before the last";
    double largest = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(mode_num) * fn_free; i++)
      largest = std::max(largest, std::fabs(mode_vec[i]));
    EXPECT_LT(largest, 2.0) << factor;
  }
}

TEST(ExplicitSetup, StableStepGivesNoWarning) {
  quarzel_test::ScopedWorkDir dir;
  small_block();
  quarzel_test::explicit_settings(1e-6, 1e-5, 1);
  QuietRun quiet;
  ASSERT_TRUE(explicit_setup());
  explicit_finish();
  EXPECT_EQ(quiet.log().find("exceeds the stable step"), std::string::npos);
}

// Plasticity on with a material that has no extra information: said once, and the run is
// elastic.
TEST(ExplicitSetup, PlasticityWithoutExtraInformationIsReported) {
  quarzel_test::ScopedWorkDir dir;
  small_block();
  quarzel_test::explicit_settings(1e-6, 1e-5, 1);
  plastic_analysis = 1;
  QuietRun quiet;
  ASSERT_TRUE(explicit_setup());
  explicit_finish();
  const std::string log = quiet.log();
  const std::string line = "has no MATERIAL_EXTRA_INFO (G = Sy = 0)";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

// 4-node tetrahedra have no plastic update: with Plastic on the user is told once that the
// run stays elastic; the other types say nothing.
TEST(ExplicitSetup, PlasticityOfFourNodeTetrahedraIsReported) {
  for (int type : {0, 1, 2}) {
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::BlockModel m;
    m.element_type = type;
    quarzel_test::make_block_model(m);
    quarzel_test::explicit_settings(1e-6, 1e-5, 1);
    quarzel_test::plastic_material(8e10, 2e8);
    QuietRun quiet;
    ASSERT_TRUE(explicit_setup());
    explicit_finish();
    const std::string log = quiet.log();
    const std::string line = "4-node tetrahedra have no plastic update";
    EXPECT_EQ(log.find(line) != std::string::npos, type == 1) << type;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
  }
}

// An element whose part names no material: "mat_id" and a warning, and it carries no stress.
TEST(ExplicitSetup, ElementWithoutMaterialIsReported) {
  quarzel_test::ScopedWorkDir dir;
  small_block();
  part[0].material_id = 3;
  quarzel_test::explicit_settings(1e-6, 1e-5, 1);
  QuietRun quiet;
  const bool ok = explicit_setup();
  explicit_finish();
  const std::string log = quiet.log();
  EXPECT_TRUE(ok);
  EXPECT_NE(log.find("mat_id = 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("it carries no stress"), std::string::npos);
}

}  // namespace
