// Von Mises stress of known states and nodal averaging over the elements of a node.
#include <gtest/gtest.h>

#include <cmath>

#include "fem/stress_recovery.h"
#include "fem_fixtures.h"
#include "model/settings.h"

using namespace quarzel;
using namespace quarzel_test;

// Components are ordered xx, yy, zz, xy, yz, zx. The single-shear rows put a value in one slot
// each, so a shear term that is left out or weighted differently shows up under its own name.
TEST(MisesStress, KnownStressStates) {
  struct Case {
    const char* name;
    std::array<double, 6> s;
    double expected;
  };
  // A pure shear t has the Mises stress sqrt(3)|t|. The last row is the same state seen in
  // principal axes: 30, -30, 0 gives sqrt(0.5 * (3600 + 900 + 900)), about 51.96, which is sqrt(3)
  // * 30.
  const double r3 = std::sqrt(3.0);
  const std::vector<Case> cases = {
      {"uniaxial tension", {250e6, 0, 0, 0, 0, 0}, 250e6},
      {"uniaxial compression in z", {0, 0, -80.0, 0, 0, 0}, 80.0},
      {"pure shear xy", {0, 0, 0, 40.0, 0, 0}, r3 * 40.0},
      {"pure shear yz", {0, 0, 0, 0, -7.0, 0}, r3 * 7.0},
      {"pure shear zx", {0, 0, 0, 0, 0, 3.0}, r3 * 3.0},
      {"hydrostatic", {-5.0, -5.0, -5.0, 0, 0, 0}, 0.0},
      {"biaxial equal", {10.0, 10.0, 0, 0, 0, 0}, 10.0},
      {"shear as tension-compression", {30.0, -30.0, 0, 0, 0, 0}, r3 * 30.0},
  };
  // The 1 + expected factor makes the tolerance absolute for the hydrostatic row, where the
  // expected value is 0, and in effect relative for 250e6.
  for (const auto& c : cases)
    EXPECT_NEAR(mises_stress(c.s.data()), c.expected, 1e-12 * (1 + c.expected)) << c.name;

  // A rotated state against its principal stresses 120, -40, 15.
  const double p[3] = {120.0, -40.0, 15.0};
  // R is a rotation about z by a times a rotation about x by b. Two non-trivial angles fill all
  // six stress components, so normal and shear terms have to combine correctly.
  const double a = 0.4, b = 1.1;
  const double R[3][3] = {{std::cos(a), -std::sin(a) * std::cos(b), std::sin(a) * std::sin(b)},
                          {std::sin(a), std::cos(a) * std::cos(b), -std::cos(a) * std::sin(b)},
                          {0, std::sin(b), std::cos(b)}};
  // Builds S = R diag(p) R^T. The entries are accumulated with +=, so S has to start at zero.
  double S[3][3] = {};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) S[i][j] += R[i][k] * p[k] * R[j][k];
  const double s[6] = {S[0][0], S[1][1], S[2][2], S[0][1], S[1][2], S[2][0]};
  // The Mises stress does not depend on the axes, so the principal values alone give the
  // reference: the differences 160, -55 and -105 yield sqrt(19825), about 140.8.
  const double expected =
      std::sqrt(0.5 * ((p[0] - p[1]) * (p[0] - p[1]) + (p[1] - p[2]) * (p[1] - p[2]) +
                       (p[2] - p[0]) * (p[2] - p[0])));
  EXPECT_NEAR(mises_stress(s), expected, 1e-12 * expected);
}

namespace {

// Strain of the linear field through the four corners of tetrahedron e, solved directly from
// u_k - u_0 = G (x_k - x_0).
std::array<double, 6> tetra_strain(int e, const std::vector<double>& u) {
  // Rows are the three edges from the first corner, columns the coordinates. X can be inverted
  // only when the tetrahedron has a non-zero volume.
  TNT::Array2D<double> X(3, 3), U(3, 3);
  // Node numbers in ele_node start at 1, hence the - 1 in every lookup below. The stride of 4
  // holds for four-node elements only.
  const int* c = &ele_node[4 * e];
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 3; a++) {
      X[k][a] = node_xyz[3 * (c[k + 1] - 1) + a] - node_xyz[3 * (c[0] - 1) + a];
      U[k][a] = u[3 * (c[k + 1] - 1) + a] - u[3 * (c[0] - 1) + a];
    }
  const TNT::Array2D<double> Gt = JAMA::LU<double>(X).solve(U);  // Gt[b][a] = du_a/dx_b
  // Shear entries are sums of both cross derivatives without a factor of one half (engineering
  // strain), ordered xy, yz, zx like the stresses.
  return {Gt[0][0],           Gt[1][1], Gt[2][2], Gt[1][0] + Gt[0][1], Gt[2][1] + Gt[1][2],
          Gt[0][2] + Gt[2][0]};
}

}  // namespace

TEST(MeanStressStrain, SharedNodeHoldsTheMeanOfItsElements) {
  // Two tetrahedra on the face (1, 2, 3), with a displacement that is not one linear field.
  Mesh m;
  m.type = 1;
  m.npe = 4;
  m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.8, 0.9, 0.7};
  // The second element lists its nodes as 5, 2, 4, 3 so that the determinant of its edges from the
  // first node is positive (1.4), as for the first element (1).
  m.conn = {1, 2, 3, 4, 5, 2, 4, 3};
  install_mesh(m);
  install_material(1000.0, 0.25, 1.0);
  const std::vector<double> u = {0.0,  0.0,  0.0, 1e-3,  2e-4, 0.0,   -3e-4, 5e-4,
                                 1e-4, 2e-4, 0.0, -6e-4, 9e-4, -4e-4, 7e-4};
  recover_stresses(u);

  const auto e0 = tetra_strain(0, u), e1 = tetra_strain(1, u);
  for (int n = 0; n < point_num; n++) {
    // Zero-based node 0 belongs to the first element only, node 4 to the second only, and nodes 1
    // to 3 to both. The two flags add up to the divisor, 1 or 2.
    const bool in0 = n <= 3, in1 = n >= 1;
    std::array<double, 6> eps{};
    for (int r = 0; r < 6; r++) eps[r] = ((in0 ? e0[r] : 0) + (in1 ? e1[r] : 0)) / (in0 + in1);
    // The mean of the element stresses is the stress of the mean strain (the law is linear).
    const auto sig = isotropic_stress(1000.0, 0.25, eps);
    // mode_vec is a row of blocks of fn_free values with three slots per node: block 1 Mises
    // stress, 2 normal stress, 3 shear stress, 4 normal strain, 5 shear strain. Block 0 carries
    // the displacements.
    const size_t b = fn_free, p = 3 * n;
    for (int a = 0; a < 3; a++) {
      EXPECT_NEAR(mode_vec[4 * b + p + a], eps[a], 1e-15) << "node " << n;
      EXPECT_NEAR(mode_vec[5 * b + p + a], eps[3 + a], 1e-15) << "node " << n;
      EXPECT_NEAR(mode_vec[2 * b + p + a], sig[a], 1e-12) << "node " << n;
      EXPECT_NEAR(mode_vec[3 * b + p + a], sig[3 + a], 1e-12) << "node " << n;
    }
    // The Mises value is that of the averaged stress, not the average of the element Mises values,
    // and it sits in the first of the node's three slots.
    EXPECT_NEAR(mode_vec[b + p], mises_stress(sig.data()), 1e-12) << "node " << n;
  }
}

// Floating-point sums depend on the order of addition, so equal bits require the contributions to
// be added in the same order whatever the number of threads.
TEST(ElementStressStrain, SeveralThreadsGiveTheOneThreadSumsBitForBit) {
  const auto skewed = [](int i, int j, int k) {
    return std::array<double, 3>{1.0 * i + 0.1 * j * k, 0.8 * j + 0.05 * i, 1.2 * k - 0.1 * i * j};
  };
  const Mesh tets = tetra4_grid(8, 6, 5, skewed, false);
  const std::vector<std::pair<const char*, Mesh>> meshes = {
      {"hexa8", hexa_grid(12, 10, 12, skewed)}, {"tetra4", tets}, {"tetra10", tetra10_from(tets)}};
  // N_THREADS is a global read by the recovery routines, so it is put back after the loops.
  const int saved_threads = N_THREADS;
  for (const auto& [name, mesh] : meshes) {
    SCOPED_TRACE(name);
    install_material(5.0, 0.2, 3.0);
    install_mesh(mesh);
    ASSERT_GT(element_num, 256 * 5);  // more than one chunk of work at five threads
    DmatTable D;
    make_Dmat(D);
    std::vector<std::vector<double>> results;
    for (int threads : {1, 3, 5}) {
      N_THREADS = threads;
      // Each run starts from the same state: result blocks cleared, then the displacement block
      // refilled with a smooth non-linear field. Values left by the previous run could otherwise
      // hide or cause a difference.
      mode_vec.assign(6 * static_cast<size_t>(fn_free), 0.0);
      for (int d = 0; d < fn_free; d++) mode_vec[d] = 1e-3 * std::sin(0.37 * d);
      testing::internal::CaptureStdout();
      // The order matters: element values first, then their nodal means, then the Mises stress
      // from those means.
      element_stress_strain(D);
      mean_stress_strain(mesh.npe);
      cal_mises_stress();
      testing::internal::GetCapturedStdout();
      results.push_back(mode_vec);
    }
    // Run 0 is the one-thread result; runs 1 and 2 used 3 and 5 threads. The comparison is exact
    // and covers all six blocks.
    for (size_t t = 1; t < results.size(); t++)
      EXPECT_TRUE(results[t] == results[0]) << "results differ with run " << t;
  }
  N_THREADS = saved_threads;
}
