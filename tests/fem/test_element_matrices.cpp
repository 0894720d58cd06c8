// Element stiffness and mass against rigid-body motions, eigenvalues, symmetry and the exact
// mass of the element; tetrahedron geometry against the defining identities.
#include <jama_eig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "fem/element_coordinates.h"
#include "fem/tet_geometry.h"
#include "fem/tetra10_shape.h"
#include "fem_fixtures.h"
#include "model/model_reader.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// Ascending eigenvalues of a symmetric matrix.
std::vector<double> eigenvalues(const TNT::Array2D<double>& K) {
  JAMA::Eigenvalue<double> eig(K);
  TNT::Array1D<double> d;
  eig.getRealEigenvalues(d);
  std::vector<double> v(d.dim());
  for (int i = 0; i < d.dim(); i++) v[i] = d[i];
  std::sort(v.begin(), v.end());
  return v;
}

double total_mass(const TNT::Array2D<double>& M) {
  double s = 0;
  for (int i = 0; i < M.dim1(); i++)
    for (int j = 0; j < M.dim2(); j++) s += M[i][j];
  return s / 3.0;
}

void expect_symmetric(const TNT::Array2D<double>& K, const std::string& what) {
  const double tol = 1e-13 * max_abs(K);
  for (int i = 0; i < K.dim1(); i++)
    for (int j = 0; j < i; j++) ASSERT_NEAR(K[i][j], K[j][i], tol) << what << " " << i << "," << j;
}

// Six rigid-body modes (zero eigenvalues) and every other eigenvalue clearly positive.
void expect_rigid_modes_only(const TNT::Array2D<double>& K, const std::string& what) {
  const auto ev = eigenvalues(K);
  const double scale = ev.back();
  for (int i = 0; i < 6; i++) EXPECT_NEAR(ev[i], 0.0, 1e-10 * scale) << what << " eigenvalue " << i;
  EXPECT_GT(ev[6], 1e-4 * scale) << what;
}

// K times each of the six rigid-body displacement fields of the installed nodes.
void expect_rigid_motion_free(const TNT::Array2D<double>& K, int e, int npe,
                              const std::string& what) {
  const double tol = 1e-12 * max_abs(K);
  for (int mode = 0; mode < 6; mode++) {
    std::vector<double> u(3 * npe);
    for (int i = 0; i < npe; i++) {
      const double* x = &node_xyz[3 * (ele_node[npe * e + i] - 1)];
      double v[3] = {0, 0, 0};
      if (mode < 3) v[mode] = 1.0;
      if (mode == 3) v[1] = -x[2], v[2] = x[1];
      if (mode == 4) v[0] = x[2], v[2] = -x[0];
      if (mode == 5) v[0] = -x[1], v[1] = x[0];
      for (int a = 0; a < 3; a++) u[3 * i + a] = v[a];
    }
    for (int r = 0; r < 3 * npe; r++) {
      double f = 0;
      for (int s = 0; s < 3 * npe; s++) f += K[r][s] * u[s];
      ASSERT_NEAR(f, 0.0, tol) << what << " mode " << mode << " row " << r;
    }
  }
}

// K of element e (npe nodes) symmetric, free of every rigid-body motion and stiff in all others.
void expect_sound_stiffness(const TNT::Array2D<double>& K, int e, int npe,
                            const std::string& what) {
  expect_symmetric(K, what);
  expect_rigid_motion_free(K, e, npe, what);
  expect_rigid_modes_only(K, what);
}

struct HexaShape {
  const char* name;
  Placement at;   // corners of one cell (i, j, k in {0, 1})
  double volume;  // exact, or 0 when the faces are not planar
};

std::vector<HexaShape> hexa_shapes() {
  return {
      {"unit cube",
       [](int i, int j, int k) {
         return std::array<double, 3>{1.0 * i, 1.0 * j, 1.0 * k};
       },
       1.0},
      {"sheared brick",
       [](int i, int j, int k) {
         return std::array<double, 3>{2.0 * i + 0.3 * j + 0.2 * k, 0.5 * j + 0.1 * k, 0.7 * k};
       },
       2.0 * 0.5 * 0.7},
      {"tapered prism",  // planar faces: x scaled by (1 + z/2)
       [](int i, int j, int k) {
         return std::array<double, 3>{i * (1.0 + 0.5 * k), 1.0 * j, 1.0 * k};
       },
       1.25},
      {"mirrored cube",
       [](int i, int j, int k) {
         return std::array<double, 3>{-1.0 * i, 1.0 * j, 1.0 * k};
       },
       1.0},
      {"warped",
       [](int i, int j, int k) {
         return std::array<double, 3>{i + 0.15 * j * k, j - 0.1 * i * k + 0.05 * i,
                                      k + 0.2 * i * j};
       },
       0.0},
  };
}

}  // namespace

TEST(ElementHexa8, UnitCubeHasSixRigidModesAndMassEqualsDensity) {
  install_material(1.0, 0.0, 2.5);
  install_mesh(hexa_grid(1, 1, 1, hexa_shapes()[0].at));
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  element_KM(0, node_xyz.data(), D, K, M);
  ASSERT_EQ(K.dim1(), 24);
  ASSERT_EQ(M.dim2(), 24);
  expect_symmetric(K, "K");
  expect_symmetric(M, "M");
  expect_rigid_modes_only(K, "unit cube");
  EXPECT_NEAR(total_mass(M), 2.5, 1e-13);
}

TEST(ElementHexa8, ShapesKeepRigidModesPositiveStiffnessAndExactMass) {
  install_material(210e9, 0.3, 7850.0);
  for (const auto& shape : hexa_shapes()) {
    install_mesh(hexa_grid(1, 1, 1, shape.at));
    DmatTable D;
    make_Dmat(D);
    TNT::Array2D<double> K, M;
    element_KM(0, node_xyz.data(), D, K, M);
    expect_symmetric(K, shape.name);
    expect_symmetric(M, shape.name);
    expect_rigid_modes_only(K, shape.name);
    expect_rigid_motion_free(K, 0, 8, shape.name);
    const auto mass_ev = eigenvalues(M);
    EXPECT_GT(mass_ev.front(), -1e-12 * mass_ev.back()) << shape.name;
    if (shape.volume > 0) {
      EXPECT_NEAR(total_mass(M), 7850.0 * shape.volume, 1e-9) << shape.name;
    }
  }
}

TEST(ElementTetra4, MassSumsAndRigidModes) {
  install_material(1000.0, 0.25, 3.0);
  const std::vector<std::array<double, 3>> corners = {
      {0.1, 0.0, 0.2}, {1.3, 0.2, 0.0}, {0.2, 0.9, 0.1}, {0.3, 0.4, 1.1}};
  for (bool mirrored : {false, true}) {
    Mesh m;
    m.type = 1;
    m.npe = 4;
    for (const auto& c : corners) m.xyz.insert(m.xyz.end(), c.begin(), c.end());
    m.conn = mirrored ? std::vector<int>{1, 3, 2, 4} : std::vector<int>{1, 2, 3, 4};
    install_mesh(m);
    const double V = std::fabs(signed_volume(m, m.conn.data()));
    DmatTable D;
    make_Dmat(D);
    TNT::Array2D<double> K, M;
    element_KM(0, quarzel::node_xyz.data(), D, K, M);
    const std::string what = mirrored ? "mirrored" : "positive";
    EXPECT_NEAR(total_mass(M) * 3.0, 3 * 3.0 * V, 1e-14) << what;
    for (int r = 0; r < 12; r++) {
      double row = 0;
      for (int j = 0; j < 4; j++) row += M[r][3 * j + r % 3];
      EXPECT_NEAR(row, 3.0 * V / 4, 1e-14) << what << " row " << r;
    }
    expect_sound_stiffness(K, 0, 4, what);
  }
}

TEST(ElementTetra10, LinearFieldGivesConstantStrainAtEveryIntegrationPoint) {
  install_material(1.0, 0.3, 1.0);
  Mesh lin;
  lin.type = 1;
  lin.npe = 4;
  lin.xyz = {0.0, 0.1, 0.0, 1.2, 0.0, 0.1, 0.1, 1.1, 0.2, 0.2, 0.3, 0.9};
  lin.conn = {1, 2, 3, 4};
  const Mesh m = tetra10_from(lin);
  install_mesh(m);
  // u = u0 + G x with a general gradient (strain plus rotation).
  const double G[3][3] = {{1e-3, 2e-3, -1e-3}, {-4e-3, 3e-3, 5e-4}, {2e-3, 1.5e-3, -2e-3}};
  const double u0[3] = {0.1, -0.2, 0.05};
  std::vector<double> u(30);
  for (int i = 0; i < 10; i++)
    for (int a = 0; a < 3; a++) {
      const double* x = &m.xyz[3 * (m.conn[i] - 1)];
      u[3 * i + a] = u0[a] + G[a][0] * x[0] + G[a][1] * x[1] + G[a][2] * x[2];
    }
  const double exact[6] = {G[0][0],           G[1][1],           G[2][2],
                           G[0][1] + G[1][0], G[1][2] + G[2][1], G[2][0] + G[0][2]};
  const int corner[4] = {0, 1, 2, 3};
  double V;
  tet_volume(&V, corner, node_xyz.data());
  double X[10][3];
  element_coordinates(0, node_xyz.data(), X);
  for (int q = 0; q < 4; q++) {
    double L[4];
    tetra10_stiffness_point(q, L);
    Tetra10Point p;
    ASSERT_TRUE(tetra10_point(X, L, p));
    EXPECT_NEAR(p.V, V, 1e-15);
    TNT::Array2D<double> B;
    tetra10_B(B, p);
    for (int r = 0; r < 6; r++) {
      double eps = 0;
      for (int s = 0; s < 30; s++) eps += B[r][s] * u[s];
      EXPECT_NEAR(eps, exact[r], 1e-15) << "point " << q << " component " << r;
    }
  }
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  element_KM(0, quarzel::node_xyz.data(), D, K, M);
  expect_sound_stiffness(K, 0, 10, "tetra10");
  EXPECT_NEAR(total_mass(M), std::fabs(V), 1e-14);
}

TEST(TetGeometry, VolumeSignAndGradientsOfVolumeCoordinates) {
  const std::vector<double> xyz = {0.2, 0.1, 0.0, 1.5, 0.3, 0.2, 0.4, 1.2, -0.1, 0.1, 0.2, 0.8};
  struct Case {
    int corner[4];
    double sign;
  };
  for (const Case& cs :
       {Case{{0, 1, 2, 3}, 1.0}, Case{{0, 2, 1, 3}, -1.0}, Case{{3, 1, 2, 0}, -1.0}}) {
    double V, b[4], c[4], d[4];
    tet_volume(&V, cs.corner, xyz.data());
    EXPECT_GT(V * cs.sign, 0.0);
    tet_coefficients(b, c, d, cs.corner, xyz.data());
    // grad L_k = (b, c, d)_k / 6V; sum_k grad L_k x_k^T = I and sum_k grad L_k = 0.
    const double* coef[3] = {b, c, d};
    for (int r = 0; r < 3; r++) {
      double s = 0;
      for (int k = 0; k < 4; k++) s += coef[r][k];
      EXPECT_NEAR(s, 0.0, 1e-14);
      for (int a = 0; a < 3; a++) {
        double g = 0;
        for (int k = 0; k < 4; k++) g += coef[r][k] / (6 * V) * xyz[3 * cs.corner[k] + a];
        EXPECT_NEAR(g, r == a ? 1.0 : 0.0, 1e-13) << r << "," << a;
      }
    }
  }
  const std::vector<double> unit = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int order[4] = {0, 1, 2, 3};
  double V;
  tet_volume(&V, order, unit.data());
  EXPECT_DOUBLE_EQ(V, 1.0 / 6.0);
}

TEST(ElementMatrices, DegenerateAndFoldedElementsAreReported) {
  install_material(1.0, 0.2, 1.0);
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  struct Case {
    const char* name;
    Mesh mesh;
    const char* message;
    bool nan;
  };
  Mesh flat_tet;
  flat_tet.type = 1;
  flat_tet.npe = 4;
  flat_tet.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  flat_tet.conn = {1, 2, 3, 4};
  Mesh flat_tet10 = tetra10_from(flat_tet);
  // The edge node of 0-1 moved to 95% of its edge: the map folds back near corner 1.
  Mesh lin_tet = flat_tet;
  lin_tet.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  Mesh folded_tet10 = tetra10_from(lin_tet);
  folded_tet10.xyz[3 * (folded_tet10.conn[4] - 1)] = 0.95;
  const std::vector<Case> cases = {
      {"flat hexahedron",
       hexa_grid(1, 1, 1,
                 [](int i, int j, int) {
                   return std::array<double, 3>{1.0 * i, 1.0 * j, 0.0};
                 }),
       "element 1: degenerate hexahedron", true},
      {"folded hexahedron",  // the corner (1, 1, 1) pushed through the opposite corner
       hexa_grid(1, 1, 1,
                 [](int i, int j, int k) {
                   const double t = (i && j && k) ? -1.6 : 0.0;
                   return std::array<double, 3>{i + t, j + t, k + t};
                 }),
       "Warning: element 1: the Jacobian changes sign", false},
      {"flat tetra4", flat_tet, "element 1: degenerate tetrahedron (zero volume)", false},
      {"flat tetra10", flat_tet10, "element 1: degenerate tetrahedron (zero volume)", true},
      {"folded tetra10", folded_tet10,
       "Warning: element 1: the Jacobian changes sign inside the "
       "tetrahedron",
       false},
  };
  for (const auto& c : cases) {
    install_mesh(c.mesh);
    testing::internal::CaptureStdout();
    element_matrices(0, D, K, M);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    if (c.nan) {
      EXPECT_TRUE(std::isnan(K[0][0])) << c.name;
    }
  }
}

// In pure bending (nu = 0) the incompatible modes reproduce the exact field
// u = (-k x (z - c/2), 0, k x^2 / 2) inside a brick, so the condensed matrices must give its
// exact strain energy and, with the 2 x 2 x 2 rule of the element, its kinetic energy.
TEST(ElementHexa8, PureBendingEnergiesOfTheCondensedElement) {
  const double a = 2.0, b = 1.0, c = 0.5, E = 3.0, rho = 2.0, k = 0.01;
  install_material(E, 0.0, rho);
  install_mesh(hexa_grid(1, 1, 1, [&](int i, int j, int l) {
    return std::array<double, 3>{a * i, b * j, c * l};
  }));
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  element_KM(0, node_xyz.data(), D, K, M);
  auto field = [&](const double* x) {
    return std::array<double, 3>{-k * x[0] * (x[2] - c / 2), 0.0, k * x[0] * x[0] / 2};
  };
  std::vector<double> u(24);
  for (int i = 0; i < 8; i++) {
    const auto v = field(&node_xyz[3 * (ele_node[i] - 1)]);
    for (int d = 0; d < 3; d++) u[3 * i + d] = v[d];
  }
  double strain_energy = 0, kinetic = 0;
  for (int r = 0; r < 24; r++)
    for (int s = 0; s < 24; s++) {
      strain_energy += 0.5 * u[r] * K[r][s] * u[s];
      kinetic += u[r] * M[r][s] * u[s];
    }
  // 1/2 E k^2 int (z - c/2)^2 dV.
  EXPECT_NEAR(strain_energy, 0.5 * E * k * k * a * b * c * c * c / 12, 1e-15);
  const double g = 1 / std::sqrt(3.0);
  double expected = 0;
  for (double xi : {-g, g})
    for (double zeta : {-g, g}) {
      const double x[3] = {a * (1 + xi) / 2, 0, c * (1 + zeta) / 2};
      const auto v = field(x);
      expected += 2 * rho * (v[0] * v[0] + v[2] * v[2]) * a * b * c / 8;  // two eta points
    }
  EXPECT_NEAR(kinetic, expected, 1e-12 * expected);
}

namespace {

// A straight-sided tetrahedron of no special shape, and the same one with two corners swapped.
Mesh straight_tetra10(bool mirrored) {
  Mesh lin;
  lin.type = 1;
  lin.npe = 4;
  lin.xyz = {0.2, 0.1, 0.0, 1.5, 0.3, 0.2, 0.4, 1.2, -0.1, 0.1, 0.2, 0.8};
  lin.conn = mirrored ? std::vector<int>{1, 3, 2, 4} : std::vector<int>{1, 2, 3, 4};
  return tetra10_from(lin);
}

// The straight element with its edge nodes pushed off their chords (as on a curved wall).
Mesh curved_tetra10() {
  Mesh m = straight_tetra10(false);
  const double push[6][3] = {{0.05, -0.08, 0.02}, {0.0, 0.06, 0.07},    {-0.04, 0.03, -0.05},
                             {0.06, 0.02, 0.0},   {-0.03, -0.05, 0.04}, {0.02, 0.04, -0.06}};
  for (int j = 0; j < 6; j++)
    for (int a = 0; a < 3; a++) m.xyz[3 * (m.conn[4 + j] - 1) + a] += push[j][a];
  return m;
}

// int N_i N_j dV / (V / 420) of the straight quadratic tetrahedron, from int L^a = a! 6V /
// (|a|+3)!.
double closed_form_mass_420(int i, int j) {
  static const int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  if (i > j) std::swap(i, j);
  if (j < 4) return i == j ? 6 : 1;
  if (i < 4) return (edge[j - 4][0] == i || edge[j - 4][1] == i) ? -4 : -6;
  if (i == j) return 32;
  const int* a = edge[i - 4];
  const int* b = edge[j - 4];
  return (a[0] == b[0] || a[0] == b[1] || a[1] == b[0] || a[1] == b[1]) ? 16 : 8;
}

}  // namespace

// On straight edges the isoparametric element is the corner-tetrahedron element: its stiffness
// is 1/4 |V| B^T D B with dN/dx = sum_k dN/dL_k b_k / (6V) over the four-point rule, and its
// mass is the exact consistent mass p V / 420 (6, 1, -4, -6, 32, 16, 8).
TEST(ElementTetra10, StraightElementGivesCornerStiffnessAndExactMass) {
  const double rho = 2.5;
  install_material(7.0, 0.27, rho);
  DmatTable Dt;
  make_Dmat(Dt);
  double D[6][6];
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) D[i][j] = Dt[i][j][0];
  static const int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "positive");
    install_mesh(straight_tetra10(mirrored));
    int corner[4];
    for (int k = 0; k < 4; k++) corner[k] = ele_node[k] - 1;
    double V, b[4], c[4], d[4];
    tet_volume(&V, corner, node_xyz.data());
    tet_coefficients(b, c, d, corner, node_xyz.data());
    TNT::Array2D<double> K_ref(30, 30, 0.0);
    for (int q = 0; q < 4; q++) {
      double L[4] = {0.1381966011250105, 0.1381966011250105, 0.1381966011250105,
                     0.1381966011250105};
      L[q] = 0.5854101966249685;
      double dNdL[10][4] = {};
      for (int k = 0; k < 4; k++) dNdL[k][k] = 4 * L[k] - 1;
      for (int j = 0; j < 6; j++) {
        dNdL[4 + j][edge[j][0]] = 4 * L[edge[j][1]];
        dNdL[4 + j][edge[j][1]] = 4 * L[edge[j][0]];
      }
      TNT::Array2D<double> B(6, 30, 0.0);
      for (int i = 0; i < 10; i++) {
        double g[3] = {0, 0, 0};
        for (int k = 0; k < 4; k++) {
          g[0] += dNdL[i][k] * b[k] / (6 * V);
          g[1] += dNdL[i][k] * c[k] / (6 * V);
          g[2] += dNdL[i][k] * d[k] / (6 * V);
        }
        B[0][3 * i] = B[3][3 * i + 1] = B[5][3 * i + 2] = g[0];
        B[1][3 * i + 1] = B[3][3 * i] = B[4][3 * i + 2] = g[1];
        B[2][3 * i + 2] = B[4][3 * i + 1] = B[5][3 * i] = g[2];
      }
      for (int r = 0; r < 30; r++)
        for (int s = 0; s < 30; s++)
          for (int x = 0; x < 6; x++)
            for (int y = 0; y < 6; y++)
              K_ref[r][s] += 0.25 * std::fabs(V) * B[x][r] * D[x][y] * B[y][s];
    }
    TNT::Array2D<double> K, M;
    element_KM(0, quarzel::node_xyz.data(), Dt, K, M);
    const double tol = 1e-13 * max_abs(K_ref);
    for (int r = 0; r < 30; r++)
      for (int s = 0; s < 30; s++) ASSERT_NEAR(K[r][s], K_ref[r][s], tol) << r << "," << s;
    for (int i = 0; i < 10; i++)
      for (int j = 0; j < 10; j++)
        for (int a = 0; a < 3; a++)
          for (int e = 0; e < 3; e++) {
            const double expected =
                a == e ? rho * std::fabs(V) / 420 * closed_form_mass_420(i, j) : 0;
            ASSERT_NEAR(M[3 * i + a][3 * j + e], expected, 1e-15) << i << "," << j;
          }
    const auto ev = eigenvalues(M);
    EXPECT_GT(ev[0], 0.0);
  }
}

// Isoparametric completeness: on an element with curved edges a displacement that is linear in
// x (nodal values taken at the actual node positions) gives its exact constant strain at the
// integration points and at every node, and K has exactly the six rigid-body modes.
TEST(ElementTetra10, CurvedElementReproducesLinearFields) {
  install_material(1.0, 0.3, 1.0);
  install_mesh(curved_tetra10());
  const double G[3][3] = {{1e-3, 2e-3, -1e-3}, {-4e-3, 3e-3, 5e-4}, {2e-3, 1.5e-3, -2e-3}};
  std::vector<double> u(30);
  for (int i = 0; i < 10; i++)
    for (int a = 0; a < 3; a++) {
      const double* x = &node_xyz[3 * (ele_node[i] - 1)];
      u[3 * i + a] = 0.3 + G[a][0] * x[0] + G[a][1] * x[1] + G[a][2] * x[2];
    }
  const double exact[6] = {G[0][0],           G[1][1],           G[2][2],
                           G[0][1] + G[1][0], G[1][2] + G[2][1], G[2][0] + G[0][2]};
  double X[10][3];
  element_coordinates(0, node_xyz.data(), X);
  std::vector<std::array<double, 4>> points;
  for (const auto& n : tetra10_node_L) points.push_back({n[0], n[1], n[2], n[3]});
  for (int q = 0; q < kTetra10StiffnessPoints; q++) {
    std::array<double, 4> L;
    tetra10_stiffness_point(q, L.data());
    points.push_back(L);
  }
  double detJ_min = 1e300, detJ_max = -1e300;
  for (const auto& L : points) {
    Tetra10Point p;
    ASSERT_TRUE(tetra10_point(X, L.data(), p));
    detJ_min = std::min(detJ_min, p.detJ);
    detJ_max = std::max(detJ_max, p.detJ);
    TNT::Array2D<double> B;
    tetra10_B(B, p);
    for (int r = 0; r < 6; r++) {
      double eps = 0;
      for (int s = 0; s < 30; s++) eps += B[r][s] * u[s];
      EXPECT_NEAR(eps, exact[r], 1e-15) << "L " << L[0] << " " << L[1] << " " << L[2];
    }
  }
  EXPECT_GT(detJ_max - detJ_min, 0.1 * detJ_max);  // the map is really curved
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  element_KM(0, quarzel::node_xyz.data(), D, K, M);
  expect_sound_stiffness(K, 0, 10, "curved tetra10");
  EXPECT_GT(eigenvalues(M)[0], 0.0);
}

// A coarse second-order Netgen mesh of a cylinder (R 0.5, L 2) has its edge nodes on the curved
// wall: the element masses add up to p pi R^2 L within 1e-3, where the straight corner
// tetrahedra inscribed in the wall miss 2.9%.
TEST(ElementTetra10, CurvedNetgenCylinderHasTheCylinderVolume) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::reset_store();
  const double rho = 7800.0;
  std::ofstream("cylinder.txt") << "material_info\nSTEEL " << rho << " 2.06e11 0.3\n%\n"
                                << "part_info\ncylinder gray STEEL VOL "
                                << quarzel_test::source_path("tests/fixtures/cylinder_tet10.vol")
                                << " m 0 0 0 0 0 0\n%\nEND\n";
  std::strcpy(model_file_name, "cylinder.txt");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load_model());
  DmatTable D;
  make_Dmat(D);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(element_type, quarzel::ElementType::tetra10);
  double mass = 0.0, corner_volume = 0.0;
  TNT::Array2D<double> K, M;
  for (int e = 0; e < element_num; e++) {
    element_KM(e, quarzel::node_xyz.data(), D, K, M);
    mass += total_mass(M);
    int corner[4];
    for (int k = 0; k < 4; k++) corner[k] = ele_node[10 * e + k] - 1;
    double V;
    tet_volume(&V, corner, node_xyz.data());
    corner_volume += V;
  }
  const double exact = M_PI * 0.25 * 2.0;
  EXPECT_NEAR(mass / rho / exact, 1.0, 1e-3);
  EXPECT_LT(corner_volume / exact, 0.98);  // the fixture really is curved
}
