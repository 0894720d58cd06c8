// The updated-geometry element kernels against closed forms that hold for any element shape:
// a linear displacement field is reproduced exactly by the trilinear hexahedron, so its strain,
// its energy and its virtual work are known without a finite-element reference.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/nonlinear_kernels.h"
#include "fem/dmat.h"
#include "fem/fem_fixtures.h"
#include "model/element_traits.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace {

using namespace quarzel;
using quarzel_test::Mesh;

constexpr double kE = 2.0e5;
constexpr double kNu = 0.3;

using Grad = std::array<std::array<double, 3>, 3>;  // A[a][b] = du_a / dx_b

// Grid point (i, j, k) of nx x ny x nz cells on [0,2] x [0,1] x [0,1.5], inner points moved
// so that no cell is a parallelepiped, and every point skewed so that the outer faces are planar
// but not axis-aligned.
quarzel_test::Placement distorted(int nx, int ny, int nz) {
  return [=](int i, int j, int k) {
    const bool inner = i > 0 && i < nx && j > 0 && j < ny && k > 0 && k < nz;
    const double s = inner ? 0.12 : 0.0;
    double x = 2.0 * i / nx, y = 1.0 * j / ny, z = 1.5 * k / nz;
    x += s * std::sin(3.0 * y + 1.0 * z);
    y += s * std::cos(2.0 * x - z);
    z += s * std::sin(x + 2.0 * y);
    return std::array<double, 3>{x + 0.2 * y, y + 0.1 * z, z + 0.15 * x};
  };
}

// The distorted grid as hexahedra (type 0) or as straight-sided 10-node tetrahedra (type 2, six
// per cell), optionally mirrored in x so that every element's node order is reflected. Grid
// point (i, j, k) is node i + (nx + 1) (j + (ny + 1) k) in both.
Mesh kernel_mesh(int type, int nx, int ny, int nz, bool mirrored = false) {
  Mesh m = type == 0 ? quarzel_test::hexa_grid(nx, ny, nz, distorted(nx, ny, nz))
                     : quarzel_test::tetra10_from(
                           quarzel_test::tetra4_grid(nx, ny, nz, distorted(nx, ny, nz), true));
  if (mirrored)
    for (size_t n = 0; n < m.xyz.size(); n += 3) m.xyz[n] = -m.xyz[n];
  return m;
}

const int kTypes[2] = {0, 2};

void install(const Mesh& m, DmatTable& D) {
  quarzel_test::install_mesh(m);
  quarzel_test::install_material(kE, kNu, 1.0);
  testing::internal::CaptureStdout();
  make_Dmat(D);
  testing::internal::GetCapturedStdout();
}

// Volume of the trilinear hexahedra: det J integrated by a 3 x 3 x 3 Gauss rule, exact since
// det J is at most quadratic in each natural coordinate.
double hexa_volume(const Mesh& m) {
  static const int natural[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},
                                    {1, -1, 1},  {1, -1, -1},  {1, 1, -1},  {1, 1, 1}};
  const double r[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)};
  const double w[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
  double V = 0.0;
  for (int e = 0; e < m.elements(); e++)
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++)
        for (int c = 0; c < 3; c++) {
          const double q[3] = {r[a], r[b], r[c]};
          double J[3][3] = {};
          for (int i = 0; i < 8; i++) {
            const int* n = natural[i];
            const double f[3] = {1 + n[0] * q[0], 1 + n[1] * q[1], 1 + n[2] * q[2]};
            const double d[3] = {n[0] * f[1] * f[2] / 8, f[0] * n[1] * f[2] / 8,
                                 f[0] * f[1] * n[2] / 8};
            const double* x = &m.xyz[3 * (m.conn[8 * e + i] - 1)];
            for (int s = 0; s < 3; s++)
              for (int t = 0; t < 3; t++) J[s][t] += d[s] * x[t];
          }
          const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                             J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                             J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
          V += std::fabs(det) * w[a] * w[b] * w[c];
        }
  return V;
}

// Straight-sided tetrahedra: the volumes of their corner tetrahedra.
double mesh_volume(const Mesh& m) {
  if (m.type == 0) return hexa_volume(m);
  double V = 0.0;
  for (int e = 0; e < m.elements(); e++)
    V += std::fabs(quarzel_test::signed_volume(m, &m.conn[10 * e]));
  return V;
}

std::vector<double> linear_field(const Grad& A) {
  std::vector<double> u(3 * static_cast<size_t>(point_num));
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++)
      u[3 * n + a] =
          A[a][0] * node_xyz[3 * n] + A[a][1] * node_xyz[3 * n + 1] + A[a][2] * node_xyz[3 * n + 2];
  return u;
}

std::array<double, 6> engineering_strain(const Grad& A) {
  return {A[0][0], A[1][1], A[2][2], A[0][1] + A[1][0], A[1][2] + A[2][1], A[2][0] + A[0][2]};
}

double dot6(const std::array<double, 6>& a, const std::array<double, 6>& b) {
  double s = 0.0;
  for (int k = 0; k < 6; k++) s += a[k] * b[k];
  return s;
}

// Uniform Cauchy stress (xx, yy, zz, xy, yz, zx) at every integration point.
std::vector<double> uniform_stress(const std::array<double, 6>& s) {
  std::vector<double> gp(static_cast<size_t>(element_num) *
                         element_traits(element_type).integration_points * 6);
  for (size_t i = 0; i < gp.size(); i++) gp[i] = s[i % 6];
  return gp;
}

std::vector<double> zero_stress() {
  return uniform_stress({0, 0, 0, 0, 0, 0});
}

Grad tensor(const std::array<double, 6>& s) {
  return {{{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}}};
}

CompressedRows rows_of_mesh() {
  const auto r = quarzel_test::rows_of_installed_mesh();
  CompressedRows rows;
  rows.row_len = r.row_len;
  rows.row_start = r.row_start;
  rows.cols = r.cols;
  return rows;
}

// v^T K u over the compressed rows.
double bilinear(const CompressedRows& rows, const std::vector<double>& K,
                const std::vector<double>& v, const std::vector<double>& u) {
  double s = 0.0;
  for (size_t r = 0; r < rows.row_len.size(); r++)
    for (int k = rows.row_start[r]; k < rows.row_start[r] + rows.row_len[r]; k++)
      s += v[r] * K[k] * u[rows.cols[k]];
  return s;
}

std::vector<double> tangent(const CompressedRows& rows, const std::vector<double>& gp,
                            const DmatTable& D) {
  std::vector<double> K(rows.cols.size(), 0.0);
  testing::internal::CaptureStdout();
  cal_K_tangent(rows, K, node_xyz.data(), gp.data(), D, nodes_per_element());
  testing::internal::GetCapturedStdout();
  return K;
}

const Grad kA = {
    {{1.0e-3, 2.0e-4, -3.0e-4}, {-1.0e-4, 5.0e-4, 4.0e-4}, {2.5e-4, -2.0e-4, -7.0e-4}}};
const Grad kB = {{{-2.0e-4, 6.0e-4, 1.0e-4}, {3.0e-4, -4.0e-4, 2.0e-4}, {1.0e-4, 3.0e-4, 8.0e-4}}};
const std::array<double, 6> kStress = {120.0, -40.0, 75.0, 30.0, -15.0, 22.0};

// The tangent stiffness on linear fields u = A x, v = B x: material part V eps(v)^T D eps(u),
// initial-stress part V sum_a (B S A^T)_aa. Both hold exactly on any trilinear mesh, also for
// the mirrored one (node order reflected), whose weights must still be |det J|.
TEST(NonlinearKernels, TangentOnLinearFieldsIsTheEnergyOfTheirStrainAndStress) {
  for (int type : kTypes)
    for (bool mirrored : {false, true}) {
      const Mesh m = kernel_mesh(type, 3, 2, 2, mirrored);
      DmatTable D;
      install(m, D);
      const double V = mesh_volume(m);
      const CompressedRows rows = rows_of_mesh();
      const std::vector<double> u = linear_field(kA), v = linear_field(kB);
      const auto eu = engineering_strain(kA), ev = engineering_strain(kB);
      const double material = V * dot6(ev, quarzel_test::isotropic_stress(kE, kNu, eu));
      const Grad S = tensor(kStress);
      double geometric = 0.0;
      for (int a = 0; a < 3; a++)
        for (int k = 0; k < 3; k++)
          for (int l = 0; l < 3; l++) geometric += V * kB[a][k] * S[k][l] * kA[a][l];

      const std::vector<double> K0 = tangent(rows, zero_stress(), D);
      EXPECT_NEAR(bilinear(rows, K0, v, u), material, 1e-10 * std::fabs(material))
          << type << mirrored;
      const std::vector<double> K1 = tangent(rows, uniform_stress(kStress), D);
      EXPECT_NEAR(bilinear(rows, K1, v, u) - bilinear(rows, K0, v, u), geometric,
                  1e-9 * std::fabs(geometric))
          << type << mirrored;
    }
}

// A rigid translation or an infinitesimal rotation has no strain: K u = 0 without stress;
// under stress a rotation about z has u^T K u = V theta^2 (sxx + syy).
TEST(NonlinearKernels, TangentOfRigidMotions) {
  for (int type : kTypes) {
    DmatTable D;
    const Mesh m = kernel_mesh(type, 2, 2, 2);
    install(m, D);
    const CompressedRows rows = rows_of_mesh();
    const double theta = 1e-3;
    const Grad rotation = {{{0, -theta, 0}, {theta, 0, 0}, {0, 0, 0}}};
    const std::vector<double> r = linear_field(rotation);
    std::vector<double> t(3 * point_num, 0.0);
    for (int n = 0; n < point_num; n++) t[3 * n + 1] = 0.37;
    const std::vector<double> K0 = tangent(rows, zero_stress(), D);
    double scale = 0.0;
    for (double k : K0) scale = std::max(scale, std::fabs(k));
    for (const std::vector<double>* w : {&r, static_cast<const std::vector<double>*>(&t)}) {
      for (int row = 0; row < 3 * point_num; row++) {
        double Ku = 0.0;
        for (int k = rows.row_start[row]; k < rows.row_start[row] + rows.row_len[row]; k++)
          Ku += K0[k] * (*w)[rows.cols[k]];
        EXPECT_NEAR(Ku, 0.0, 1e-12 * scale * 0.37) << type << " row " << row;
      }
    }
    const std::vector<double> K1 = tangent(rows, uniform_stress(kStress), D);
    const double expected = mesh_volume(m) * theta * theta * (kStress[0] + kStress[1]);
    EXPECT_NEAR(bilinear(rows, K1, r, r), expected, 1e-9 * std::fabs(expected)) << type;
  }
}

// Internal force of a uniform stress: the virtual work on any linear field v = B x is
// V sigma : eps(v), and the force of a node inside the mesh is zero.
TEST(NonlinearKernels, InternalForceOfUniformStressDoesTheVirtualWork) {
  for (int type : kTypes)
    for (bool mirrored : {false, true}) {
      const Mesh m = kernel_mesh(type, 3, 3, 2, mirrored);
      DmatTable D;
      install(m, D);
      std::vector<double> Q(3 * point_num, 0.0);
      const std::vector<double> gp = uniform_stress(kStress);
      cal_QF(node_xyz.data(), gp.data(), Q.data());
      const std::vector<double> v = linear_field(kB);
      double work = 0.0;
      for (int p = 0; p < 3 * point_num; p++) work += v[p] * Q[p];
      const double expected = mesh_volume(m) * dot6(kStress, engineering_strain(kB));
      EXPECT_NEAR(work, expected, 1e-10 * std::fabs(expected)) << type << mirrored;
      // Node (1, 1, 1) of the 4 x 4 x 3 grid is inside.
      const int inner = 1 + 4 * (1 + 4 * 1);
      for (int a = 0; a < 3; a++)
        EXPECT_NEAR(Q[3 * inner + a], 0.0, 1e-10 * 120.0) << type << mirrored;
    }
}

struct StressCase {
  const char* name;
  Grad A;
};

// A linear increment u = A x gives eps = sym(A) (engineering shears) and sigma = D eps at every
// point and node; translations and infinitesimal rotations give none. Fixed DOFs carry 0.
TEST(NonlinearKernels, StressIncrementOfLinearFields) {
  const StressCase cases[] = {
      {"general", kA},
      {"rotation about x", {{{0, 0, 0}, {0, 0, -1e-3}, {0, 1e-3, 0}}}},
      {"stretch in y", {{{0, 0, 0}, {0, 2e-3, 0}, {0, 0, 0}}}},
  };
  for (int type : kTypes) {
    DmatTable D;
    install(kernel_mesh(type, 2, 3, 2), D);
    std::vector<int> dof_map(3 * point_num);
    for (int p = 0; p < 3 * point_num; p++) dof_map[p] = p;
    for (const StressCase& c : cases) {
      const std::vector<double> u = linear_field(c.A);
      StressFields inc;
      cal_stress(u.data(), dof_map.data(), node_xyz.data(), D, inc);
      const auto eps = engineering_strain(c.A);
      const auto sig = quarzel_test::isotropic_stress(kE, kNu, eps);
      for (size_t i = 0; i < inc.gp_strain.size(); i++) {
        ASSERT_NEAR(inc.gp_strain[i], eps[i % 6], 1e-15) << type << c.name << " point entry " << i;
        ASSERT_NEAR(inc.gp_stress[i], sig[i % 6], 1e-10) << type << c.name << " point entry " << i;
      }
      for (size_t i = 0; i < inc.node_eps.size(); i++) {
        ASSERT_NEAR(inc.node_eps[i], eps[i % 6], 1e-15) << type << c.name << " node entry " << i;
        ASSERT_NEAR(inc.node_sig[i], sig[i % 6], 1e-10) << type << c.name << " node entry " << i;
      }
    }
    // A translation given only on the free DOFs (the x DOFs fixed, -1) is still no strain.
    std::vector<double> du(2 * point_num, 0.25);
    for (int n = 0; n < point_num; n++) {
      dof_map[3 * n] = -1;
      dof_map[3 * n + 1] = 2 * n;
      dof_map[3 * n + 2] = 2 * n + 1;
    }
    StressFields inc;
    cal_stress(du.data(), dof_map.data(), node_xyz.data(), D, inc);
    for (double e : inc.gp_strain) ASSERT_NEAR(e, 0.0, 1e-14) << type;
  }
}

// A stressed body turned rigidly by R keeps its stress in the material: the summed stress
// becomes R sigma R^T, the strain likewise, and the rotation itself strains nothing. Measured on
// the geometry halfway through the increment this holds for a turn of any size.
TEST(NonlinearKernels, RigidRotationTurnsTheStressWithTheBody) {
  const double axis[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  const double t = 0.7, c = std::cos(t), s = std::sin(t);
  double R[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      const int k = 3 - a - b;  // the third axis when a != b
      const double cross = a == b ? 0.0 : ((b - a + 3) % 3 == 1 ? -axis[k] : axis[k]);
      R[a][b] = (a == b ? c : 0.0) + (1 - c) * axis[a] * axis[b] + s * cross;
    }
  const double sig[6] = {3.0, -1.0, 2.0, 0.5, -0.7, 1.1};
  const double eps[6] = {1e-3, -4e-4, 2e-4, 6e-4, -2e-4, 3e-4};  // engineering shears
  // Tensor of the six components, shear entries scaled by f, turned by R, back to six. The
  // stresses carry D times the rounding of the zero strain, hence their wider bound.
  auto turned = [&R](const double* v, double f, double out[6]) {
    const double T[3][3] = {
        {v[0], f * v[3], f * v[5]}, {f * v[3], v[1], f * v[4]}, {f * v[5], f * v[4], v[2]}};
    double U[3][3] = {};
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++)
        for (int k = 0; k < 3; k++)
          for (int l = 0; l < 3; l++) U[a][b] += R[a][k] * T[k][l] * R[b][l];
    const double o[6] = {U[0][0], U[1][1], U[2][2], U[0][1] / f, U[1][2] / f, U[2][0] / f};
    std::copy(o, o + 6, out);
  };
  double sig_R[6], eps_R[6];
  turned(sig, 1.0, sig_R);
  turned(eps, 0.5, eps_R);
  for (int type : kTypes) {
    DmatTable D;
    install(kernel_mesh(type, 2, 1, 1), D);
    StressFields current;
    current.reset();
    auto fill = [](std::vector<double>& v, const double* six) {
      for (size_t i = 0; i < v.size(); i++) v[i] = six[i % 6];
    };
    fill(current.gp_stress, sig);
    fill(current.gp_strain, eps);
    fill(current.node_sig, sig);
    fill(current.node_eps, eps);
    std::vector<double> du(3 * point_num), mid(3 * point_num);
    std::vector<int> dof_map(3 * point_num);
    for (int n = 0; n < point_num; n++)
      for (int a = 0; a < 3; a++) {
        double RX = 0.0;
        for (int b = 0; b < 3; b++) RX += R[a][b] * node_xyz[3 * n + b];
        du[3 * n + a] = RX - node_xyz[3 * n + a];
        mid[3 * n + a] = node_xyz[3 * n + a] + 0.5 * du[3 * n + a];
        dof_map[3 * n + a] = 3 * n + a;
      }
    StressFields inc;
    cal_stress(du.data(), dof_map.data(), mid.data(), D, inc, &current);
    for (size_t i = 0; i < inc.gp_stress.size(); i++) {
      ASSERT_NEAR(current.gp_stress[i] + inc.gp_stress[i], sig_R[i % 6], 1e-9) << type << " " << i;
      ASSERT_NEAR(current.gp_strain[i] + inc.gp_strain[i], eps_R[i % 6], 1e-14) << type << " " << i;
    }
    for (size_t i = 0; i < inc.node_sig.size(); i++) {
      ASSERT_NEAR(current.node_sig[i] + inc.node_sig[i], sig_R[i % 6], 1e-9) << type << " " << i;
      ASSERT_NEAR(current.node_eps[i] + inc.node_eps[i], eps_R[i % 6], 1e-14) << type << " " << i;
    }
  }
}

// Two cells along x with different uniform stretches: the shared nodes hold the mean of the two
// elements, the others their own element's value.
TEST(NonlinearKernels, SharedNodesAverageTheirElements) {
  DmatTable D;
  install(quarzel_test::hexa_grid(2, 1, 1,
                                  [](int i, int j, int k) {
                                    return std::array<double, 3>{1.0 * i, 1.0 * j, 1.0 * k};
                                  }),
          D);
  const double e1 = 1e-3, e2 = 3e-3;
  std::vector<double> u(3 * point_num, 0.0);
  std::vector<int> dof_map(3 * point_num);
  for (int n = 0; n < point_num; n++) {
    const double x = node_xyz[3 * n];
    u[3 * n] = x <= 1.0 ? e1 * x : e1 + e2 * (x - 1.0);
  }
  for (int p = 0; p < 3 * point_num; p++) dof_map[p] = p;
  StressFields inc;
  cal_stress(u.data(), dof_map.data(), node_xyz.data(), D, inc);
  for (int n = 0; n < point_num; n++) {
    const double x = node_xyz[3 * n];
    const double expected = x == 0.0 ? e1 : (x == 1.0 ? 0.5 * (e1 + e2) : e2);
    EXPECT_NEAR(inc.node_eps[6 * n], expected, 1e-15) << n;
  }
}

// With u_x = x y on the unit cube the strain exx = y varies; each corner node takes the value
// of the integration point nearest to it.
TEST(NonlinearKernels, HexahedronNodesTakeTheirNearestPoint) {
  DmatTable D;
  install(quarzel_test::hexa_grid(1, 1, 1,
                                  [](int i, int j, int k) {
                                    return std::array<double, 3>{1.0 * i, 1.0 * j, 1.0 * k};
                                  }),
          D);
  std::vector<double> u(3 * point_num, 0.0);
  std::vector<int> dof_map(3 * point_num);
  for (int n = 0; n < point_num; n++) u[3 * n] = node_xyz[3 * n] * node_xyz[3 * n + 1];
  for (int p = 0; p < 3 * point_num; p++) dof_map[p] = p;
  StressFields inc;
  cal_stress(u.data(), dof_map.data(), node_xyz.data(), D, inc);
  const double g = 0.5 / std::sqrt(3.0);
  for (int n = 0; n < point_num; n++) {
    const double y = node_xyz[3 * n + 1];
    const double nearest_y = y == 0.0 ? 0.5 - g : 0.5 + g;
    EXPECT_NEAR(inc.node_eps[6 * n], nearest_y, 1e-14) << n;
  }
}

// A quadratic field u_x = x^2 is exact on 10-node tetrahedra: evaluated at the nodes themselves,
// every node holds exx = 2x, whatever elements it belongs to.
TEST(NonlinearKernels, Tetra10NodesHoldTheirOwnStrain) {
  DmatTable D;
  install(kernel_mesh(2, 2, 2, 2), D);
  std::vector<double> u(3 * point_num, 0.0);
  std::vector<int> dof_map(3 * point_num);
  for (int n = 0; n < point_num; n++) u[3 * n] = node_xyz[3 * n] * node_xyz[3 * n];
  for (int p = 0; p < 3 * point_num; p++) dof_map[p] = p;
  StressFields inc;
  cal_stress(u.data(), dof_map.data(), node_xyz.data(), D, inc);
  for (int n = 0; n < point_num; n++)
    EXPECT_NEAR(inc.node_eps[6 * n], 2 * node_xyz[3 * n], 1e-12) << n;
}

// Every element loop gives the one-thread bits with 3 and 5 threads.
TEST(NonlinearKernels, ThreadCountDoesNotChangeABit) {
  DmatTable D;
  for (int type : kTypes) {
    install(kernel_mesh(type, 5, 4, 3), D);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> gp(zero_stress().size()), du(3 * point_num);
    for (double& s : gp) s = 100.0 * dist(rng);
    for (double& d : du) d = 1e-3 * dist(rng);
    std::vector<int> dof_map(3 * point_num);
    for (int p = 0; p < 3 * point_num; p++) dof_map[p] = p;
    const CompressedRows rows = rows_of_mesh();
    struct Outputs {
      std::vector<double> K, Q;
      StressFields inc;
    };
    auto run = [&](int threads) {
      N_THREADS = threads;
      Outputs o;
      o.K = tangent(rows, gp, D);
      o.Q.assign(3 * point_num, 0.0);
      cal_QF(node_xyz.data(), gp.data(), o.Q.data());
      cal_stress(du.data(), dof_map.data(), node_xyz.data(), D, o.inc);
      return o;
    };
    const Outputs one = run(1);
    for (int threads : {3, 5}) {
      const Outputs many = run(threads);
      EXPECT_EQ(many.K, one.K) << threads;
      EXPECT_EQ(many.Q, one.Q) << threads;
      EXPECT_EQ(many.inc.gp_stress, one.inc.gp_stress) << threads;
      EXPECT_EQ(many.inc.node_sig, one.inc.node_sig) << threads;
      EXPECT_EQ(many.inc.node_eps, one.inc.node_eps) << threads;
    }
  }
  N_THREADS = 1;
}

}  // namespace
