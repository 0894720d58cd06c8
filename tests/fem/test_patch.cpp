// Patch tests: on distorted meshes of each element type, a linear displacement field imposed on
// the boundary nodes must be reproduced at the interior nodes by the assembled stiffness, and
// stress recovery must give the uniform strain and the isotropic stress of it at every node.
// 10-node tetrahedra with curved edges reproduce the field to the accuracy of their four-point
// rule (exact to degree 2, while grad N det J of a curved element is of degree 3), and recover
// its exact strain.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fem/stress_recovery.h"
#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

constexpr double kE = 70e9;
constexpr double kNu = 0.3;
// u = u0 + G x: all six strains plus a rotation.
constexpr double kG[3][3] = {
    {1.2e-3, 0.7e-3, -0.4e-3}, {-0.9e-3, -0.5e-3, 0.6e-3}, {0.3e-3, 1.1e-3, 0.8e-3}};
constexpr double kU0[3] = {1e-3, -2e-3, 0.5e-3};

std::array<double, 3> field(const double* x) {
  std::array<double, 3> u;
  for (int a = 0; a < 3; a++) u[a] = kU0[a] + kG[a][0] * x[0] + kG[a][1] * x[1] + kG[a][2] * x[2];
  return u;
}

// A distorted box of 3 x 3 x 3 cells: every grid node is moved off its place by up to 0.15 of a
// cell, boundary nodes included.
std::array<double, 3> distorted(int i, int j, int k) {
  return {0.5 * i + 0.07 * std::sin(1.3 * i + 2.1 * j + 0.7 * k) + 0.02 * j,
          0.4 * j + 0.06 * std::cos(0.9 * i + 1.7 * j + 2.3 * k),
          0.6 * k + 0.08 * std::sin(2.2 * i + 0.6 * j + 1.4 * k + 0.5) + 0.03 * i};
}

struct PatchCase {
  const char* name;
  Mesh mesh;
  double u_tolerance = 1e-13;  // of the interior displacements (about 1e-3); curved: 5e-8 seen
};

// Every edge node of a quadratic mesh moved off its chord by a smooth offset of up to 0.03 (a
// tenth of the shortest edge), as on curved walls: the elements are curved.
Mesh curved(Mesh m) {
  const int corners = 4 * 4 * 4;  // the grid nodes of 3 x 3 x 3 cells come first
  for (int n = corners; n < m.nodes(); n++) {
    double* x = &m.xyz[3 * n];
    const double s = std::sin(3.1 * x[0] + 1.7 * x[1] + 2.3 * x[2]);
    x[0] += 0.03 * s;
    x[1] -= 0.02 * std::cos(2.0 * x[0] + 0.5 * x[2]);
    x[2] += 0.025 * s * s;
  }
  return m;
}

std::vector<PatchCase> patch_cases() {
  const Mesh tets = tetra4_grid(3, 3, 3, distorted, false);
  return {{"hexa8", hexa_grid(3, 3, 3, distorted)},
          {"tetra4 (mixed orientation)", tets},
          {"tetra10", tetra10_from(tetra4_grid(3, 3, 3, distorted, true))},
          {"tetra10 (mixed orientation)", tetra10_from(tets)},
          {"tetra10 (curved edges)", curved(tetra10_from(tetra4_grid(3, 3, 3, distorted, true))),
           1e-7}};
}

// Grid nodes on the outer faces; a mid-edge node when both ends of its edge are such nodes.
std::vector<bool> boundary_nodes(const Mesh& m, int cells) {
  std::vector<bool> on(m.nodes(), false);
  const int per = cells + 1;
  for (int n = 0; n < per * per * per; n++) {
    const int i = n % per, j = (n / per) % per, k = n / (per * per);
    on[n] = i == 0 || j == 0 || k == 0 || i == cells || j == cells || k == cells;
  }
  if (m.type == 2) {
    static const int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (int e = 0; e < m.elements(); e++)
      for (int j = 0; j < 6; j++) {
        const int* c = &m.conn[10 * e];
        if (on[c[edge[j][0]] - 1] && on[c[edge[j][1]] - 1]) on[c[4 + j] - 1] = true;
      }
  }
  return on;
}

// Interior displacements from K_II u_I = -K_IB u_B, the boundary ones set to the field.
std::vector<double> solve_patch(const TNT::Array2D<double>& K, const std::vector<bool>& on) {
  const int n = K.dim1();
  std::vector<double> u(n, 0.0);
  std::vector<int> interior;
  for (int d = 0; d < n; d++) {
    if (on[d / 3])
      u[d] = field(&node_xyz[3 * (d / 3)])[d % 3];
    else
      interior.push_back(d);
  }
  const int ni = static_cast<int>(interior.size());
  TNT::Array2D<double> A(ni, ni);
  TNT::Array1D<double> rhs(ni, 0.0);
  for (int r = 0; r < ni; r++) {
    for (int s = 0; s < ni; s++) A[r][s] = K[interior[r]][interior[s]];
    for (int d = 0; d < n; d++)
      if (on[d / 3]) rhs[r] -= K[interior[r]][d] * u[d];
  }
  JAMA::LU<double> lu(A);
  EXPECT_TRUE(lu.isNonsingular());
  const TNT::Array1D<double> x = lu.solve(rhs);
  for (int r = 0; r < ni; r++) u[interior[r]] = x[r];
  return u;
}

}  // namespace

TEST(PatchTest, DistortedMeshesReproduceUniformStrainAndStress) {
  const std::array<double, 6> strain = {
      kG[0][0], kG[1][1], kG[2][2], kG[0][1] + kG[1][0], kG[1][2] + kG[2][1], kG[2][0] + kG[0][2]};
  const std::array<double, 6> stress = isotropic_stress(kE, kNu, strain);
  const double sigma_scale = kE * 1e-3;
  for (const auto& pc : patch_cases()) {
    SCOPED_TRACE(pc.name);
    install_material(kE, kNu, 2700.0);
    install_mesh(pc.mesh);
    DmatTable D;
    make_Dmat(D);
    TNT::Array2D<double> K, M;
    assemble_dense(D, K, M);
    const std::vector<bool> on = boundary_nodes(pc.mesh, 3);
    const std::vector<double> u = solve_patch(K, on);

    int interior = 0;
    for (int n = 0; n < point_num; n++) {
      if (on[n]) continue;
      interior++;
      const auto exact = field(&node_xyz[3 * n]);
      for (int a = 0; a < 3; a++)
        ASSERT_NEAR(u[3 * n + a], exact[a], pc.u_tolerance) << "node " << n;
    }
    EXPECT_GT(interior, 0);

    // Recovery of the field itself where the solution only approaches it.
    mode_vec.assign(6 * static_cast<size_t>(fn_free), 0.0);
    for (int d = 0; d < fn_free; d++)
      mode_vec[d] = pc.u_tolerance > 1e-13 ? field(&node_xyz[3 * (d / 3)])[d % 3] : u[d];
    testing::internal::CaptureStdout();
    element_stress_strain(D);
    mean_stress_strain(pc.mesh.npe);
    cal_mises_stress();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "   mean_stress_strain\n   cal_mises_stress\n");
    const double mises = mises_stress(stress.data());
    for (int n = 0; n < point_num; n++) {
      const size_t b = fn_free, p = 3 * static_cast<size_t>(n);
      for (int a = 0; a < 3; a++) {
        ASSERT_NEAR(mode_vec[4 * b + p + a], strain[a], 1e-12) << "node " << n;
        ASSERT_NEAR(mode_vec[5 * b + p + a], strain[3 + a], 1e-12) << "node " << n;
        ASSERT_NEAR(mode_vec[2 * b + p + a], stress[a], 1e-9 * sigma_scale) << "node " << n;
        ASSERT_NEAR(mode_vec[3 * b + p + a], stress[3 + a], 1e-9 * sigma_scale) << "node " << n;
      }
      ASSERT_NEAR(mode_vec[b + p], mises, 1e-9 * sigma_scale) << "node " << n;
      ASSERT_EQ(mode_vec[b + p + 1], 0.0);
      ASSERT_EQ(mode_vec[b + p + 2], 0.0);
    }
  }
}
