// Explicit runs of the one-point hexahedron with hourglass control against independent truth:
// the patch test on a distorted mesh, a single loaded corner (the case that excites hourglass
// modes), the tip history of an elastic bar against the 8-point element, and a slowly loaded
// cantilever against the linear static analysis (whose hexahedra have incompatible modes).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "fem/small_dense.h"

namespace {

using namespace quarzel;
using quarzel_test::BlockModel;
using quarzel_test::QuietRun;

// Inner grid points of a block [0, L]^3 moved by up to a fifth of the spacing.
std::function<void(double*)> distortion(double L, double spacing) {
  return [L, spacing](double* x) {
    for (int a = 0; a < 3; a++)
      if (x[a] < 1e-9 || x[a] > L - 1e-9) return;
    x[0] += 0.2 * spacing * std::sin(37 * x[1] / L + 11 * x[2] / L);
    x[1] += 0.2 * spacing * std::cos(23 * x[0] / L + 5 * x[2] / L);
    x[2] += 0.2 * spacing * std::sin(17 * x[0] / L + 29 * x[1] / L);
  };
}

// A linear displacement field on a distorted mesh: every element gets the stress D eps of its
// strain, the nodes inside the mesh no force, and the hourglass modes nothing.
TEST(OnePointHexahedron, PassesThePatchTestOnADistortedMesh) {
  quarzel_test::ScopedWorkDir dir;
  BlockModel m;
  m.nx = m.ny = m.nz = 3;
  m.Lx = m.Ly = m.Lz = 0.3;
  m.distort = distortion(0.3, 0.1);
  quarzel_test::make_block_model(m);
  quarzel_test::explicit_settings(1e-9, 0.0, 1);
  hexa8_one_point = 1;
  QuietRun quiet;
  ASSERT_TRUE(explicit_setup());
  ExplicitState& s = explicit_state;
  const double H[3][3] = {{1e-4, 3e-5, -2e-5}, {1e-5, -5e-5, 4e-5}, {2e-5, 6e-5, 8e-5}};
  std::vector<double> du(fn_free), x(fn_free);
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++) {
      double v = 0.0;
      for (int b = 0; b < 3; b++) v += H[a][b] * node_xyz[3 * n + b];
      du[3 * n + a] = v;
      x[3 * n + a] = node_xyz[3 * n + a] + v;
    }
  StressFields& inc = s.increments;
  const StressIncrements out{inc.gp_stress.data(), inc.gp_strain.data(), inc.node_sig.data(),
                             inc.node_eps.data()};
  std::vector<double> sigma(6 * element_num, 0.0);
  update_stress_hex8_one_point(s.topo, s.mats, s.hexa8_one_point_state, du.data(), x.data(), 1e-9,
                               sigma.data(), s.gp_mises_prev.data(), s.gp_plastic_strain.data(),
                               out, s.scratch.data());
  std::vector<double> Q(fn_free, 0.0);
  gather_forces(s.topo, s.scratch.data(), Q.data());
  // The increment's gradient on the deformed geometry x = (I + H) X: H (I + H)^-1.
  double F[3][3], Finv[3][3], G[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) F[a][b] = (a == b ? 1.0 : 0.0) + H[a][b];
  invert3(F, Finv);
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++)
      G[a][b] = H[a][0] * Finv[0][b] + H[a][1] * Finv[1][b] + H[a][2] * Finv[2][b];
  const double eps[6] = {G[0][0],           G[1][1],           G[2][2],
                         G[0][1] + G[1][0], G[1][2] + G[2][1], G[2][0] + G[0][2]};
  double expected[6];
  for (int i = 0; i < 6; i++) {
    expected[i] = 0.0;
    for (int j = 0; j < 6; j++) expected[i] += s.Dmat[i][j][0] * eps[j];
  }
  const double scale = s.Dmat[0][0][0] * 1e-4;
  for (int e = 0; e < element_num; e++)
    for (int k = 0; k < 6; k++)
      ASSERT_NEAR(inc.gp_stress[6 * e + k], expected[k], 1e-10 * scale) << e << " " << k;
  double largest = 0.0, inner = 0.0;
  for (int n = 0; n < point_num; n++) {
    const double* p = &node_xyz[3 * n];
    bool interior = true;
    for (int a = 0; a < 3; a++) interior &= p[a] > 1e-9 && p[a] < 0.3 - 1e-9;
    for (int a = 0; a < 3; a++) {
      largest = std::max(largest, std::fabs(Q[3 * n + a]));
      if (interior) inner = std::max(inner, std::fabs(Q[3 * n + a]));
    }
  }
  EXPECT_GT(largest, 0.0);
  EXPECT_LT(inner, 1e-9 * largest);
  EXPECT_NEAR(s.hexa8_one_point_state.hourglass_energy, 0.0,
              1e-12 * s.hexa8_one_point_state.internal_energy);
  explicit_finish();
}

}  // namespace

namespace {

// The load P along dir shared equally by the nodes of box, brought on as
// P (1 - cos(pi t / T)) / 2 over the ramp T and then held: slow enough (T three periods of the
// first mode) to leave the structure ringing by well under 1 % about its static state. The
// expression takes P, T and W = pi / T as parameters of the model.
void ramped_box_force(int dir, double P, double T, const std::array<double, 6>& box) {
  const char* names[3] = {"P", "T", "W"};
  const double values[3] = {P, T, M_PI / T};
  param.clear();
  for (int i = 0; i < 3; i++) {
    Parameter q{};
    std::snprintf(q.name, sizeof q.name, "%s", names[i]);
    q.value = values[i];
    param.push_back(q);
  }
  param_num = 3;
  quarzel_test::add_box_force(dir, "SWITCH(T-time,P*(1-cos(W*time))/2,P,P)", box);
}

// Mean displacement along dir in frame k of the nodes inside box.
double displacement_at(int k, int dir, const std::array<double, 6>& box) {
  double sum = 0.0;
  int count = 0;
  for (int n = 0; n < point_num; n++) {
    const double* p = &node_xyz[3 * n];
    bool inside = true;
    for (int a = 0; a < 3; a++) inside &= p[a] >= box[2 * a] && p[a] <= box[2 * a + 1];
    if (!inside) continue;
    sum += mode_vec[static_cast<size_t>(k) * fn_free + 3 * n + dir];
    count++;
  }
  return count > 0 ? sum / count : NAN;
}

// The mean static displacement along dir of the nodes of box of the model built by make, loaded
// by P shared equally by those nodes, from the linear static analysis (hexahedra with
// incompatible modes).
double linear_static_displacement(const std::function<void()>& make, int dir, double P,
                                  const std::array<double, 6>& box) {
  make();
  int count = 0;
  for (int n = 0; n < point_num; n++) {
    const double* p = &node_xyz[3 * n];
    bool inside = true;
    for (int a = 0; a < 3; a++) inside &= p[a] >= box[2 * a] && p[a] <= box[2 * a + 1];
    count += inside;
  }
  for (int n = 0; n < point_num; n++) {
    const double* p = &node_xyz[3 * n];
    bool inside = true;
    for (int a = 0; a < 3; a++) inside &= p[a] >= box[2 * a] && p[a] <= box[2 * a + 1];
    if (inside) quarzel_test::add_point_force(dir, P / count, p);
  }
  quarzel_test::static_settings();
  ana_type = AnalysisType::linear_static;
  QuietRun quiet;
  EXPECT_TRUE(run_static_eigen());
  quiet.log();
  return displacement_at(0, dir, box);
}

struct QuasiStatic {
  double displacement;    // mean over the last period
  double internal = 0.0;  // energies at the end
  double hourglass = 0.0;
};

// The explicit run of the model built by make under the ramped load on one-point hexahedra
// (stiffness form, kappa 1), at 0.8 of its stable step, to the ramp T and one period T1 more,
// a frame every 20 steps: the mean displacement along dir of the loaded nodes averaged over the
// frames of that last period, and the energies at the end.
QuasiStatic ramped_run(const std::function<void()>& make, int dir, double P, double T, double T1,
                       const std::array<double, 6>& box) {
  make();
  ramped_box_force(dir, P, T, box);
  hexa8_one_point = 1;
  quarzel_test::explicit_settings(1e-12, 0.0, 1);
  double stable = 0.0;
  {
    QuietRun quiet;
    EXPECT_TRUE(explicit_setup());
    stable = explicit_state.stable_step;
    explicit_finish();
  }
  const int every = 20;
  const double dt = 0.8 * stable;
  quarzel_test::explicit_settings(dt, T + T1, every);
  QuietRun quiet;
  EXPECT_TRUE(explicit_setup());
  int stop = 0;
  explicit_steps(1, explicit_state.time_num, &stop);
  EXPECT_EQ(stop, 0);
  QuasiStatic r;
  r.internal = explicit_state.hexa8_one_point_state.internal_energy;
  r.hourglass = explicit_state.hexa8_one_point_state.hourglass_energy;
  explicit_finish();
  double sum = 0.0;
  int count = 0;
  for (int k = 1; k < mode_num; k++)
    if (k * every * dt >= T) {
      sum += displacement_at(k, dir, box);
      count++;
    }
  r.displacement = sum / count;
  return r;
}

}  // namespace

namespace {

// A cantilever of 4 x 4 one-point hexahedra across (0.1 m square, 0.5 m long, steel) under a
// slowly applied tip load: the tip deflection within 2 % of the linear static analysis of the
// same mesh, whose hexahedra have incompatible modes (with kappa 1 the element's small-strain
// stiffness is theirs; the 8-point element of the explicit run locks here).
TEST(OnePointHexahedron, SlowlyLoadedCantileverMatchesTheLinearAnalysis) {
  quarzel_test::ScopedWorkDir dir;
  const double L = 0.5, h = 0.1, E = 2.1e11, rho = 7850, P = -1e4;
  auto make = [&] {
    BlockModel m;
    m.nx = 20;
    m.ny = m.nz = 4;
    m.Lx = L;
    m.Ly = m.Lz = h;
    m.E = E;
    m.rho = rho;
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(0, 0.0);
  };
  const std::array<double, 6> tip_face{L - 1e-6, L + 1e-6, -1, 1, -1, 1};
  const double expected = linear_static_displacement(make, 2, P, tip_face);
  const double I = h * h * h * h / 12;
  const double T1 = 2 * M_PI * L * L / (1.875 * 1.875) / std::sqrt(E * I / (rho * h * h));
  const QuasiStatic r = ramped_run(make, 2, P, 3 * T1, T1, tip_face);
  EXPECT_NEAR(r.displacement, expected, 0.02 * std::fabs(expected));
}

// A plate clamped along one edge and loaded at one free corner (on the nodes of the corner edge,
// through the thickness), the case that sets the hourglass patterns of one-point elements going:
// with the hourglass stiffness the corner settles where the linear analysis puts it (0.01 % here),
// and the hourglass energy - the elements' own bending, 1/64 of the plate's with 8 elements
// through the thickness, and the concentration at the corner - stays below 5 % of the internal
// energy (4.0 % here).
TEST(OnePointHexahedron, LoadedCornerStaysBoundedWithLittleHourglassEnergy) {
  quarzel_test::ScopedWorkDir dir;
  const double a = 0.4, t = 0.08, E = 2.1e11, rho = 7850, P = -2e4;
  auto make = [&] {
    BlockModel m;
    m.nx = m.ny = m.nz = 8;
    m.Lx = m.Ly = a;
    m.Lz = t;
    m.E = E;
    m.rho = rho;
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(0, 0.0);
  };
  const std::array<double, 6> box{a - 1e-6, a + 1e-6, a - 1e-6, a + 1e-6, -1e-6, t + 1e-6};
  const double expected = linear_static_displacement(make, 2, P, box);
  // First mode of the cantilever plate, as a strip of width a: f = 0.56 / a^2 sqrt(E t^2 / 12 rho).
  const double T1 = a * a / 0.56 / std::sqrt(E * t * t / (12 * rho));
  const QuasiStatic r = ramped_run(make, 2, P, 3 * T1, T1, box);
  EXPECT_NEAR(r.displacement, expected, 0.01 * std::fabs(expected));
  EXPECT_GT(r.internal, 0.0);
  EXPECT_LT(r.hourglass, 0.05 * r.internal);
}

// An elastic bar (Poisson's ratio 0.3, 40 x 2 x 2 elements) clamped at one end and loaded at
// the other over a tenth of the period 4 L / c of its first mode (a front a few elements long,
// which the mesh carries without ringing): the tip history over one period, the wave running to
// the clamp and back twice, is the 8-point element's to 1 % of its peak, so the one-point
// element carries the wave at the same speed.
TEST(OnePointHexahedron, BarTipHistoryIsTheEightPointElements) {
  const double L = 1.0, side = 0.05, E = 2.1e11, rho = 7850;
  const double c = std::sqrt(E / rho), T = 4 * L / c, dt = 5e-7;
  std::vector<double> history[2];
  for (int one_point : {0, 1}) {
    quarzel_test::ScopedWorkDir dir;
    BlockModel m;
    m.nx = 40;
    m.ny = m.nz = 2;
    m.Lx = L;
    m.Ly = m.Lz = side;
    m.E = E;
    m.rho = rho;
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(0, 0.0);
    ramped_box_force(0, 1e4, 0.1 * T, {L - 1e-6, L + 1e-6, -1, 1, -1, 1});
    quarzel_test::explicit_settings(dt, T, 10);
    hexa8_one_point = one_point;
    QuietRun quiet;
    ASSERT_TRUE(explicit_run());
    const std::array<double, 6> tip{L - 1e-6, L + 1e-6, -1, 1, -1, 1};
    for (int k = 1; k < mode_num; k++) history[one_point].push_back(displacement_at(k, 0, tip));
  }
  ASSERT_EQ(history[0].size(), history[1].size());
  double peak = 0.0, difference = 0.0;
  for (size_t k = 0; k < history[0].size(); k++) {
    peak = std::max(peak, std::fabs(history[0][k]));
    difference = std::max(difference, std::fabs(history[1][k] - history[0][k]));
  }
  ASSERT_GT(peak, 0.0);
  EXPECT_LT(difference, 0.01 * peak);
}

}  // namespace
