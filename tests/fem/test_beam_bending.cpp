// Beam bending against beam theory: the incompatible modes let one hexahedron through the
// depth carry a pure moment with the exact curvature (a plain trilinear brick locks), and a
// coarse cantilever under an end load lands near the Timoshenko deflection.
#include <gtest/gtest.h>

#include <cmath>

#include "banded_solver.h"
#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"
#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// K += w * B^T D B.
void add_BtDB(TNT::Array2D<double>& K, const TNT::Array2D<double>& B, const double D[6][6],
              double w) {
  const int n = B.dim2();
  TNT::Array2D<double> DB(6, n, 0.0);
  for (int i = 0; i < 6; i++)
    for (int k = 0; k < 6; k++) {
      if (D[i][k] == 0.0) continue;
      for (int j = 0; j < n; j++) DB[i][j] += D[i][k] * B[k][j];
    }
  for (int r = 0; r < n; r++)
    for (int k = 0; k < 6; k++) {
      const double b = B[k][r] * w;
      if (b == 0.0) continue;
      for (int s = 0; s < n; s++) K[r][s] += b * DB[k][s];
    }
}

// Trilinear brick without incompatible modes, 2 x 2 x 2 Gauss points: the locking reference.
void plain_trilinear_K(int e, const DmatTable& Dmat, TNT::Array2D<double>& K) {
  K = TNT::Array2D<double>(24, 24, 0.0);
  double D[6][6];
  material_D(Dmat, 0, D);
  double X[8][3];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) X[i][a] = node_xyz[3 * (ele_node[8 * e + i] - 1) + a];
  const double g = 1 / std::sqrt(3.0);
  for (double xi : {-g, g})
    for (double eta : {-g, g})
      for (double zeta : {-g, g}) {
        const double r[3] = {xi, eta, zeta};
        double dN[3][8];
        hexa8_natural_derivatives(r, dN);
        TNT::Array2D<double> J, Jinv;
        hexa8_jacobian(dN, X, J);
        invert_by_lu(J, Jinv);
        TNT::Array2D<double> B(6, 24, 0.0);
        for (int i = 0; i < 8; i++) {
          double gx[3] = {0, 0, 0};
          for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) gx[a] += Jinv[a][b] * dN[b][i];
          set_B_columns(B, i, gx);
        }
        add_BtDB(K, B, D, det3(J));
      }
}

// A beam along z on a (nx, ny, nz) grid of width bx (x, the bending direction), by and length L,
// clamped at z = 0. load(node) gives the nodal force; returns the displacements of all nodes
// (3 per node, 0 at the clamp).
std::vector<double> cantilever_displacements(
    int nx, int ny, int nz, double bx, double by, double L, bool plain,
    const std::function<std::array<double, 3>(int, int)>& load) {
  install_mesh(hexa_grid(nx, ny, nz, [&](int i, int j, int k) {
    return std::array<double, 3>{bx * i / nx, by * j / ny, L * k / nz};
  }));
  DmatTable D;
  make_Dmat(D);
  const int layer = (nx + 1) * (ny + 1);
  std::vector<int> map(3 * point_num);
  int nfree = 0;
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++) map[3 * n + a] = n < layer ? -1 : nfree++;
  const int w = 3 * (layer + nx + 2) + 3;
  BandMatrix K = assemble_band(
      nfree, w, element_num,
      [&](int e, TNT::Array2D<double>& Ke) {
        TNT::Array2D<double> Me;
        if (plain)
          plain_trilinear_K(e, D, Ke);
        else
          element_KM(e, node_xyz.data(), D, Ke, Me);
      },
      [&](int e) {
        std::vector<int> g;
        for (int i = 0; i < 8; i++)
          for (int a = 0; a < 3; a++) g.push_back(map[3 * (ele_node[8 * e + i] - 1) + a]);
        return g;
      });
  std::vector<double> f(nfree, 0.0);
  for (int n = point_num - layer; n < point_num; n++) {
    const int i = (n % layer) % (nx + 1), j = (n % layer) / (nx + 1);
    const auto p = load(i, j);
    for (int a = 0; a < 3; a++) f[map[3 * n + a]] = p[a];
  }
  solve_band(K, f);
  std::vector<double> u(3 * point_num, 0.0);
  for (int d = 0; d < 3 * point_num; d++)
    if (map[d] >= 0) u[d] = f[map[d]];
  return u;
}

// Mean tip x displacement of cantilever_displacements.
double tip_deflection(int nx, int ny, int nz, double bx, double by, double L, bool plain,
                      const std::function<std::array<double, 3>(int, int)>& load) {
  const std::vector<double> u = cantilever_displacements(nx, ny, nz, bx, by, L, plain, load);
  const int layer = (nx + 1) * (ny + 1);
  double tip = 0;
  for (int n = point_num - layer; n < point_num; n++) tip += u[3 * n];
  return tip / layer;
}

// Stress component c (0..5: x, y, z, xy, yz, zx) of node n after recover_stresses().
double stress(int n, int c) {
  return mode_vec[(2 + c / 3) * static_cast<size_t>(fn_free) + 3 * n + c % 3];
}

// Consistent nodal forces of the tip traction sigma_z = s * (x - h/2) on an nx x ny face grid:
// per element edge in x, (2 s_a + s_b) dx / 6 and (s_a + 2 s_b) dx / 6, spread over y by the
// trapezoidal weights (exact for a traction constant in y).
std::function<std::array<double, 3>(int, int)> linear_tip_traction(int nx, int ny, double h,
                                                                   double b, double s) {
  return [=](int i, int j) {
    const double dx = h / nx;
    const auto sigma = [&](int k) { return s * (k * dx - h / 2); };
    double f = 0;
    if (i > 0) f += (sigma(i - 1) + 2 * sigma(i)) * dx / 6;
    if (i < nx) f += (2 * sigma(i) + sigma(i + 1)) * dx / 6;
    const double wy = (j == 0 || j == ny) ? 0.5 : 1.0;
    return std::array<double, 3>{0.0, 0.0, f * wy * b / ny};
  };
}

}  // namespace

TEST(BeamBending, OneElementThroughDepthCarriesPureMomentExactly) {
  install_material(1.0, 0.0, 1.0);
  const double h = 1.0, b = 1.0, L = 10.0, moment = 1e-3;
  // Couple on the tip face: +Fz on the x = h edge, -Fz on the x = 0 edge (two nodes each).
  const auto couple = [&](int i, int) {
    return std::array<double, 3>{0.0, 0.0, (i == 0 ? -1.0 : 1.0) * moment / (2 * h)};
  };
  const double exact = -moment * L * L / (2 * 1.0 * b * h * h * h / 12);
  const double modes = tip_deflection(1, 1, 10, h, b, L, false, couple);
  const double plain = tip_deflection(1, 1, 10, h, b, L, true, couple);
  EXPECT_NEAR(modes / exact, 1.0, 1e-9);
  EXPECT_LT(plain / exact, 0.8) << "the trilinear reference should lock";
}

// delta = P L^3 / (3 E I) + P L / (k G A), k = 10 (1 + nu) / (12 + 11 nu) for a rectangle;
// the clamped root (with nu > 0) and the shear model put the reference within about one
// percent; the finer mesh comes closer than the 2 x 2 x 20 one.
TEST(BeamBending, CoarseCantileverMeetsTimoshenkoDeflection) {
  struct Case {
    int nx, ny, nz;
    double nu, tolerance;
  };
  for (const Case& c :
       {Case{4, 4, 40, 0.0, 0.002}, Case{4, 4, 40, 0.3, 0.012}, Case{2, 2, 20, 0.3, 0.02}}) {
    SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " nu=" << c.nu);
    const double E = 200e9, h = 0.1, b = 0.1, L = 1.0, P = 1000.0;
    install_material(E, c.nu, 7800.0);
    // Uniform shear traction on the tip face: each node gets its share of the face area.
    const auto shear = [&](int i, int j) {
      const double wx = (i == 0 || i == c.nx) ? 0.5 : 1.0;
      const double wy = (j == 0 || j == c.ny) ? 0.5 : 1.0;
      return std::array<double, 3>{P * wx * wy / (c.nx * c.ny), 0.0, 0.0};
    };
    const double I = b * h * h * h / 12, G = E / (2 * (1 + c.nu));
    const double k = 10 * (1 + c.nu) / (12 + 11 * c.nu);
    const double timoshenko = P * L * L * L / (3 * E * I) + P * L / (k * G * b * h);
    const double fe = tip_deflection(c.nx, c.ny, c.nz, h, b, L, false, shear);
    EXPECT_NEAR(fe / timoshenko, 1.0, c.tolerance) << "fe " << fe << " theory " << timoshenko;
  }
}

// A pure moment is carried exactly by incompatible-mode bricks, and so must be its stress: at
// every node sigma_z = M c / I and every other component 0, for 1, 2 and 4 elements through the
// depth. Solved with consistent end loads (nu = 0, so the clamp is exact); with nu = 0.3 the
// exact field u = k (-(z^2 + nu (c^2 - y'^2)) / 2, -nu c y', c z), c = x - h/2, y' = y - b/2,
// is given at the nodes and the recovery alone is checked.
TEST(BeamBending, PureMomentStressIsExactAtEveryNode) {
  const double h = 0.4, b = 0.3, L = 2.0, E = 2.0e11, kappa = 1e-4;
  for (int depth : {1, 2, 4}) {
    for (double nu : {0.0, 0.3}) {
      SCOPED_TRACE(testing::Message() << depth << " elements deep, nu " << nu);
      install_material(E, nu, 7800.0);
      const int ny = 2, nz = 5;
      std::vector<double> u;
      if (nu == 0.0) {
        u = cantilever_displacements(depth, ny, nz, h, b, L, false,
                                     linear_tip_traction(depth, ny, h, b, E * kappa));
      } else {
        install_mesh(hexa_grid(depth, ny, nz, [&](int i, int j, int k) {
          return std::array<double, 3>{h * i / depth, b * j / ny, L * k / nz};
        }));
        for (int n = 0; n < point_num; n++) {
          const double c = node_xyz[3 * n] - h / 2, y = node_xyz[3 * n + 1] - b / 2,
                       z = node_xyz[3 * n + 2];
          u.insert(u.end(), {-kappa * (z * z + nu * (c * c - y * y)) / 2, -kappa * nu * c * y,
                             kappa * c * z});
        }
      }
      recover_stresses(u);
      const double s_max = E * kappa * h / 2;
      for (int n = 0; n < point_num; n++) {
        const double c = node_xyz[3 * n] - h / 2;
        for (int comp = 0; comp < 6; comp++)
          ASSERT_NEAR(stress(n, comp), comp == 2 ? E * kappa * c : 0.0, 1e-9 * s_max)
              << "node " << n << " component " << comp;
      }
    }
  }
}

// Under a tip shear force the nodal bending stress follows P (L - z) c / I within 0.5% of the
// section's outer-fibre value away from the clamp and the load, for 1 to 8 elements through the
// depth (nu = 0.3: the modes carry the Poisson part of the field, without them the error is
// 17% at one element and halves with each halving); the free faces carry no normal or in-plane
// traction (sigma_x, tau_xy on c = +-h/2; sigma_y, tau_xy on the sides), below 1e-3 of the root
// stress. The shears along the axis (tau_zx on c = +-h/2, tau_yz on the sides), zero there in
// the exact field, are piecewise through the section: their face values do not grow (0.1%) as the
// elements get thinner and are below half the one-element value at eight.
TEST(BeamBending, TipLoadedCantileverStressesMeetBeamTheory) {
  const double E = 200e9, h = 0.1, b = 0.1, L = 1.0, P = 1000.0, I = b * h * h * h / 12;
  double previous_face_shear = 1e300, first_face_shear = 0;
  for (int depth : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << depth << " elements deep");
    install_material(E, 0.3, 7800.0);
    const int ny = 2, nz = 40;
    const auto shear = [&](int i, int j) {
      const double wx = (i == 0 || i == depth) ? 0.5 : 1.0;
      const double wy = (j == 0 || j == ny) ? 0.5 : 1.0;
      return std::array<double, 3>{P * wx * wy / (depth * ny), 0.0, 0.0};
    };
    recover_stresses(cantilever_displacements(depth, ny, nz, h, b, L, false, shear));
    const double s_root = P * L * (h / 2) / I;
    double worst_sigma = 0, worst_traction = 0, face_shear = 0;
    const auto worst = [&](double& w, int n, int k) {
      w = std::max(w, std::fabs(stress(n, k)) / s_root);
    };
    for (int n = 0; n < point_num; n++) {
      const double c = node_xyz[3 * n] - h / 2, y = node_xyz[3 * n + 1], z = node_xyz[3 * n + 2];
      if (z < 0.2 * L || z > 0.8 * L) continue;
      const double outer = P * (L - z) * (h / 2) / I;
      worst_sigma = std::max(worst_sigma, std::fabs(stress(n, 2) + P * (L - z) * c / I) / outer);
      if (std::fabs(std::fabs(c) - h / 2) < 1e-12) {
        worst(worst_traction, n, 0);
        worst(worst_traction, n, 3);
        worst(face_shear, n, 5);
      }
      if (y == 0.0 || std::fabs(y - b) < 1e-12) {
        worst(worst_traction, n, 1);
        worst(worst_traction, n, 3);
        worst(face_shear, n, 4);
      }
    }
    std::printf(
        "    %d deep: sigma_z error %.2e of the outer fibre, free-face traction %.2e and "
        "axial shear %.2e of the root stress\n",
        depth, worst_sigma, worst_traction, face_shear);
    EXPECT_LT(worst_sigma, 5e-3);
    EXPECT_LT(worst_traction, 1e-3);
    EXPECT_LE(face_shear, previous_face_shear * 1.001);
    if (depth == 1) first_face_shear = face_shear;
    if (depth == 8) {
      EXPECT_LT(face_shear, 0.5 * first_face_shear);
    }
    previous_face_shear = face_shear;
  }
}
