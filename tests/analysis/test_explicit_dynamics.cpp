// Explicit dynamics checked against closed-form truth: conservation on a free bar, the bar wave
// speed, the response to a suddenly applied load, yielding at Sy, a block falling onto a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/analysis_state.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"

namespace {

using namespace quarzel;
using quarzel_test::BlockModel;
using quarzel_test::QuietRun;

BlockModel bar(int nx, double L, double side, int type = 0) {
  BlockModel m;
  m.nx = nx;
  m.Lx = L;
  m.Ly = m.Lz = side;
  m.element_type = type;
  m.E = 2.1e11;
  m.nu = 0.0;
  m.rho = 7850;
  return m;
}

// x displacement of frame k averaged over the nodes of the plane x = at.
double mean_ux(int k, double at) {
  std::vector<int> nodes = quarzel_test::nodes_on_plane(0, at);
  double s = 0.0;
  for (int n : nodes) s += mode_vec[static_cast<size_t>(k) * fn_free + 3 * n];
  return s / nodes.size();
}

// Strain energy 1/2 u . Q of the current state (small strains, so Q = K u).
double strain_energy(ExplicitState& s) {
  std::vector<double> Q(fn_free, 0.0);
  if (s.one_point)
    cal_QF_hex8_one_point(s.topo, s.hexa8_one_point_state, node_cur.data(),
                          analysis_fields.gp_stress.data(), s.scratch.data(), Q.data());
  else if (element_type == ElementType::hexa8)
    cal_QF_hex8(s.topo, node_cur.data(), analysis_fields.gp_stress.data(), s.scratch.data(),
                Q.data());
  if (element_type == ElementType::tetra4)
    cal_QF_tet4(s.topo, node_cur.data(), analysis_fields.gp_stress.data(), s.scratch.data(),
                Q.data());
  if (element_type == ElementType::tetra10)
    cal_QF_tet10(s.topo, node_cur.data(), analysis_fields.gp_stress.data(), s.scratch.data(),
                 Q.data());
  double U = 0.0;
  for (int p = 0; p < fn_free; p++) U += 0.5 * (node_cur[p] - node_xyz[p]) * Q[p];
  return U;
}

// Half of a free bar moves at 1 m/s: the waves it sends out keep the momentum exactly and,
// without damping, the energy 1/2 v(n-1/2) M v(n+1/2) + 1/2 u K u that central differences keep.
// Element types 0, 1, 2, and 3 for the one-point hexahedron with hourglass stiffness.
class FreeBar : public ::testing::TestWithParam<int> {};

TEST_P(FreeBar, KeepsMomentumAndEnergy) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::make_block_model(bar(10, 1.0, 0.1, GetParam() % 3));
  quarzel_test::explicit_settings(2e-6, 2e-4, 1000);
  hexa8_one_point = GetParam() == 3 ? 1 : 0;
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(0, "1", {-1, 0.5, -1, 1, -1, 1}));
  QuietRun quiet;
  const bool set_up = explicit_setup();
  ExplicitState& s = explicit_state;
  auto momentum = [&] {
    double p = 0.0;
    for (size_t i = 0; i < s.v.size(); i++)
      if (s.run.full_of[i] % 3 == 0) p += s.m[i] * s.v[i];
    return p;
  };
  const double p0 = momentum();
  double E0 = 0.0;
  for (size_t i = 0; i < s.v.size(); i++) E0 += 0.5 * s.m[i] * s.v[i] * s.v[i];
  double momentum_drift = 0.0, energy_drift = 0.0;
  int stop = 0;
  for (int n = 1; n < s.time_num && stop == 0; n++) {
    const std::vector<double> v_before = s.v;
    const double U = strain_energy(s);  // at u(n), between v(n-1/2) and v(n+1/2)
    explicit_steps(n, n + 1, &stop);
    momentum_drift = std::max(momentum_drift, std::fabs(momentum() - p0));
    double kinetic = 0.0;
    for (size_t i = 0; i < s.v.size(); i++) kinetic += 0.5 * s.m[i] * v_before[i] * s.v[i];
    energy_drift = std::max(energy_drift, std::fabs(kinetic + U - E0));
  }
  explicit_finish();
  const std::string log = quiet.log();
  ASSERT_TRUE(set_up) << log;
  EXPECT_EQ(stop, 0);
  ASSERT_GT(p0, 0.0);
  EXPECT_LT(momentum_drift, 1e-9 * p0);
  // The updated geometry adds terms of the order of the strain (1e-5) to the linear energy.
  EXPECT_LT(energy_drift, 1e-3 * E0);
}

INSTANTIATE_TEST_SUITE_P(ElementTypes, FreeBar, ::testing::Values(0, 1, 2, 3));

// The velocity jump in the middle of the bar splits into two fronts of half the jump that travel
// at sqrt(E / rho) (Poisson's ratio 0: the bar and the rod speed agree).
TEST(ExplicitWave, FrontTravelsAtTheBarSpeed) {
  quarzel_test::ScopedWorkDir dir;
  BlockModel m = bar(80, 2.0, 0.025);
  quarzel_test::make_block_model(m);
  const double c = std::sqrt(m.E / m.rho);
  const double t = 0.6 / c;  // the right front then sits at x = 1.6
  const double dt = 2e-7;
  quarzel_test::explicit_settings(dt, t, 100000);
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(0, "1", {-1, 1.0, -1, 1, -1, 1}));
  QuietRun quiet;
  ASSERT_TRUE(explicit_setup());
  ExplicitState& s = explicit_state;
  int stop = 0;
  explicit_steps(1, s.time_num, &stop);
  const double elapsed = (s.time_num - 1) * dt;
  // Where the plane-averaged velocity falls through 1/4, between the first two planes past it.
  double front = -1.0, before = 0.0, x_before = 0.0;
  for (int i = 40; i <= 80 && front < 0; i++) {
    const double x = 2.0 * i / 80;
    double v = 0.0;
    std::vector<int> nodes = quarzel_test::nodes_on_plane(0, x);
    for (int n : nodes) v += s.v_full[3 * n] / nodes.size();
    if (v < 0.25 && i > 40) front = x_before + (x - x_before) * (before - 0.25) / (before - v);
    before = v;
    x_before = x;
  }
  explicit_finish();
  quiet.log();
  // Grid dispersion smears the front over a few elements but moves its middle at c.
  EXPECT_NEAR(front - 1.0, c * elapsed, 0.03 * c * elapsed);
}

// A bar clamped at x = 0 and suddenly loaded at its free end swings about the static extension
// PL/(EA) up to twice it, reached after half the period 4 L / c of its first mode.
TEST(ExplicitSuddenLoad, PeaksAtTwiceTheStaticExtensionAfterHalfAPeriod) {
  quarzel_test::ScopedWorkDir dir;
  BlockModel m = bar(20, 1.0, 0.05);
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  const double P = 1e4, A = 0.05 * 0.05;
  quarzel_test::add_box_force(0, "10000", {1.0, 1.0, -1, 1, -1, 1});
  const double c = std::sqrt(m.E / m.rho), T = 4.0 / c, dt = 1e-6;
  quarzel_test::explicit_settings(dt, 0.75 * T, 1);
  QuietRun quiet;
  ASSERT_TRUE(explicit_run());
  quiet.log();
  const double u_static = P * 1.0 / (m.E * A);
  int peak = 1;
  for (int k = 1; k < mode_num; k++)
    if (mean_ux(k, 1.0) > mean_ux(peak, 1.0)) peak = k;
  EXPECT_NEAR(mean_ux(peak, 1.0) / u_static, 2.0, 0.05);
  EXPECT_NEAR(peak * dt, T / 2, 0.03 * T);
}

// A bar stretched from both ends by prescribed velocities is elastic up to the yield stress and
// then flows at it: the axial stress levels off at Sy, with the 8-point and the one-point
// hexahedron.
TEST(ExplicitPlasticity, StressOfAStretchedBarLevelsOffAtSy) {
  for (int one_point : {0, 1}) {
    quarzel_test::ScopedWorkDir dir;
    BlockModel m = bar(4, 1.0, 0.1);
    m.E = 2e11;
    m.nu = 0.3;
    quarzel_test::make_block_model(m);
    const double Sy = 2e8;
    quarzel_test::explicit_settings(5e-6, 5e-3, 20);
    hexa8_one_point = one_point;
    C_alfa = 0.02;  // takes the ripple of the sudden start out of the stress
    quarzel_test::plastic_material(m.E / 2.6, Sy);
    quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, "-0.25", {0, 0, -1, 1, -1, 1}));
    quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, "0.25", {1, 1, -1, 1, -1, 1}));
    QuietRun quiet;
    ASSERT_TRUE(explicit_run());
    quiet.log();
    auto mean_sxx = [](int k) {
      double s = 0.0;
      for (int n = 0; n < point_num; n++)
        s += node_stress[(5 * static_cast<size_t>(k) + 1) * fn_free + 3 * n];
      return s / point_num;
    };
    const double rate = 0.5;  // strain per second
    const double dt_frame = 20 * 5e-6;
    const int elastic =
        static_cast<int>(0.5 * Sy / m.E / rate / dt_frame);  // at half the yield strain
    EXPECT_NEAR(mean_sxx(elastic), m.E * rate * elastic * dt_frame, 0.05 * Sy);
    for (int k = mode_num * 3 / 4; k < mode_num; k++) EXPECT_NEAR(mean_sxx(k), Sy, 0.02 * Sy) << k;
  }
}

// A soft block dropped from 10 mm onto a plane wall falls as g t^2 / 2 and then rests on the
// wall without passing through it, with the 8-point and the one-point hexahedron.
TEST(ExplicitRigidWall, DroppedBlockFallsFreelyThenStopsOnTheWall) {
  for (int one_point : {0, 1}) {
    quarzel_test::ScopedWorkDir dir;
    BlockModel m;
    m.nx = m.ny = m.nz = 2;
    m.Lx = m.Ly = m.Lz = 0.1;
    m.E = 1e6;
    m.nu = 0.3;
    m.rho = 1000;
    const double h = 0.01;
    m.distort = [h](double* x) { x[2] += h; };
    quarzel_test::make_block_model(m);
    const double dt = 1e-4;
    quarzel_test::explicit_settings(dt, 0.2, 10);
    hexa8_one_point = one_point;
    gravity_axis = 2;
    gravity_sign = -1;
    quarzel_test::add_plane_wall(2, 0.0, +1, 0.02, 0.0, 0.5, 1e4);
    QuietRun quiet;
    ASSERT_TRUE(explicit_run());
    quiet.log();
    const double t_contact = std::sqrt(2 * h / 9.81);
    double lowest = 1.0;
    for (int k = 1; k < mode_num; k++) {
      const double t = k * 10 * dt;
      double bottom = 1.0;
      for (int n = 0; n < point_num; n++)
        bottom = std::min(
            bottom, node_xyz[3 * n + 2] + mode_vec[static_cast<size_t>(k) * fn_free + 3 * n + 2]);
      if (t < 0.9 * t_contact) {
        // Central differences from rest give g t (t + dt) / 2: within 1 % of g t^2 / 2 once
        // t > 100 dt, and the whole block falls as one.
        if (t > 100 * dt) {
          EXPECT_NEAR(h - bottom, 9.81 * t * t / 2, 0.01 * 9.81 * t * t / 2) << t;
        }
        EXPECT_NEAR(h - bottom, 9.81 * t * (t + dt) / 2, 1e-9) << t;
      } else {
        lowest = std::min(lowest, bottom);
      }
    }
    // Impact at sqrt(2 g h) = 0.44 m/s on nine 1e4 N/m springs of a 1 kg block sinks it by
    // v / omega = 1.5 mm; it never reaches the back of the 20 mm layer.
    EXPECT_LT(lowest, 0.0);
    EXPECT_GT(lowest, -0.004);
  }
}

}  // namespace

namespace {

// A free bar whose first two slabs of nodes form a rigid element pushed by a RigidForce along x:
// the momentum grows as F t, and the rigid nodes move as one, with either hexahedron.
TEST(ExplicitRigidElement, RigidForceDrivesTheMomentumAndTheNodesMoveTogether) {
  for (int one_point : {0, 1}) {
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::make_block_model(bar(4, 1.0, 0.1));
    // The centre on the bar's axis: no moment turns the slab.
    quarzel_test::push_rigid_end(0.25, {0.125, 0.05, 0.05}, "1000");
    const double dt = 1e-6;
    quarzel_test::explicit_settings(dt, 1e-4, 100);
    hexa8_one_point = one_point;
    QuietRun quiet;
    const bool ok = explicit_setup();
    ExplicitState& s = explicit_state;
    int stop = 0;
    explicit_steps(1, s.time_num, &stop);
    double p = 0.0;
    for (size_t i = 0; i < s.v.size(); i++)
      if (s.run.full_of[i] % 3 == 0 && i != static_cast<size_t>(s.rigid[0].master[3]))
        p += s.m[i] * s.v[i];
    const std::vector<int> rigid_nodes = s.rigid_nodes.node;
    const int run_dofs = static_cast<int>(s.v.size());
    explicit_finish();
    const std::string log = quiet.log();
    rigid_element_num = rigid_force_num = 0;
    rigid_element.clear();
    rigid_force.clear();
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(stop, 0);
    EXPECT_NE(log.find("Rigid Transformaion\n"), std::string::npos);
    EXPECT_NE(log.find("   node_num for rigid transform : 8\n"), std::string::npos) << log;
    EXPECT_EQ(run_dofs, 3 * point_num - 3 * 8 + 6);
    EXPECT_NEAR(p, 1000 * 100 * dt, 1e-6 * 1000 * 100 * dt);
    ASSERT_EQ(rigid_nodes.size(), 8u);
    const double* last = &mode_vec[static_cast<size_t>(mode_num - 1) * fn_free];
    for (int n : rigid_nodes)
      EXPECT_NEAR(last[3 * n], last[3 * rigid_nodes[0]], 1e-6 * last[3 * rigid_nodes[0]]);
    EXPECT_GT(last[3 * rigid_nodes[0]], 0.0);
  }
}

// An initial velocity given to a rigid element reaches every one of its nodes at once (the walls
// and contacts of the first step see it), as a rotation about its point turns into v = w x r.
TEST(ExplicitRigidElement, InitialVelocityOfTheBodyReachesItsNodes) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::make_block_model(bar(4, 1.0, 0.1));
  RigidElement re{};
  std::strcpy(re.name, "end");
  const double region[6] = {-1, 0.25, -1, 1, -1, 1};
  std::copy(region, region + 6, re.region);
  rigid_element.assign(1, re);
  rigid_element_num = 1;
  quarzel_test::explicit_settings(1e-6, 1e-5, 10);
  VelocityCondition spin{};
  spin.dir = 5;  // about z through the rigid element's point (the origin)
  spin.target = 2;
  std::strcpy(spin.target_object, "end");
  std::strcpy(spin.value_expr, "3");
  quarzel_test::add_initial_velocity(spin);
  QuietRun quiet;
  const bool ok = explicit_setup();
  std::vector<double> v_full = explicit_state.v_full;
  const std::vector<int> nodes = explicit_state.rigid_nodes.node;
  explicit_finish();
  const std::string log = quiet.log();
  rigid_element_num = 0;
  rigid_element.clear();
  ASSERT_TRUE(ok) << log;
  ASSERT_EQ(nodes.size(), 8u);
  for (int n : nodes) {
    EXPECT_NEAR(v_full[3 * n], -3 * node_xyz[3 * n + 1], 1e-12) << n;
    EXPECT_NEAR(v_full[3 * n + 1], 3 * node_xyz[3 * n], 1e-12) << n;
    EXPECT_NEAR(v_full[3 * n + 2], 0.0, 1e-12) << n;
  }
}

// One hexahedron held at the seven corners on the planes x, y, z = 0, its free corner started
// along the body diagonal: by the cube's threefold symmetry about that diagonal it swings along
// it as one damped oscillator, m x'' + c x' + k x = 0 with the damping c = 2 sqrt(m k_ii) C_alfa
// of each of its DOFs. Between successive peaks the amplitude falls by the logarithmic decrement
// delta = ln(x_j / x_j+1) = (c / 2m) T_d, T_d the damped period: a damping force of the wrong
// sign makes the swing grow, a damping coefficient of half its size halves delta.
TEST(ExplicitDamping, DecayFollowsTheLogarithmicDecrement) {
  quarzel_test::ScopedWorkDir dir;
  BlockModel cube;
  cube.nu = 0.3;
  quarzel_test::make_block_model(cube);
  for (int axis = 0; axis < 3; axis++) quarzel_test::add_plane_support(axis, 0.0);
  const double period = 2 * M_PI / std::sqrt(cube.E / cube.rho);  // the order of T_d
  const double dt = period / 4000;
  quarzel_test::explicit_settings(dt, 6 * period, 100000);
  C_alfa = 0.02;
  for (int axis = 0; axis < 3; axis++)
    quarzel_test::add_initial_velocity(
        quarzel_test::box_velocity(axis, "0.01", {0.9, 1.1, 0.9, 1.1, 0.9, 1.1}));
  QuietRun quiet;
  ASSERT_TRUE(explicit_setup()) << quiet.log();
  ExplicitState& s = explicit_state;
  int corner = -1;
  for (int n = 0; n < point_num; n++)
    if (node_xyz[3 * n] == 1.0 && node_xyz[3 * n + 1] == 1.0 && node_xyz[3 * n + 2] == 1.0)
      corner = n;
  ASSERT_GE(corner, 0);
  int x_dof = -1;  // the corner's x DOF among the stepped ones
  for (size_t i = 0; i < s.run.full_of.size(); i++)
    if (s.run.full_of[i] == 3 * corner) x_dof = static_cast<int>(i);
  ASSERT_GE(x_dof, 0);
  const double m = s.m[x_dof], c = 2.0 * std::sqrt(m * s.k[x_dof]) * C_alfa;
  // Upward zero crossings (interpolated) and the peak between each two.
  std::vector<double> crossings, peaks;
  double previous = 0.0, peak = 0.0;
  int stop = 0;
  for (int n = 1; n < s.time_num && stop == 0; n++) {
    explicit_steps(n, n + 1, &stop);
    const double x = node_cur[3 * corner] - node_xyz[3 * corner];
    if (previous < 0.0 && x >= 0.0) {
      crossings.push_back((n - 1 + previous / (previous - x)) * dt);
      if (crossings.size() > 1) peaks.push_back(peak);
      peak = 0.0;
    }
    peak = std::max(peak, x);
    previous = x;
  }
  explicit_finish();
  C_alfa = 0.0;
  ASSERT_EQ(stop, 0);
  ASSERT_GE(peaks.size(), 3u);
  const double T_d = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  const double delta = (c / (2 * m)) * T_d;
  ASSERT_GT(delta, 0.01);  // a decay the check can see
  for (size_t j = 0; j + 1 < peaks.size(); j++)
    EXPECT_NEAR(std::log(peaks[j] / peaks[j + 1]), delta, 0.01 * delta) << "peak " << j;
}

}  // namespace
