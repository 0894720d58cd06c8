// Explicit runs of the one-point hexahedron with hourglass control against independent truth:
// the patch test on a distorted mesh, a single loaded corner (the case that excites hourglass
// modes), the tip history of an elastic bar against the 8-point element, and a slowly loaded
// cantilever against the linear static analysis (whose hexahedra have incompatible modes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

