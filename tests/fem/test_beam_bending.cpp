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
// clamped at z = 0. load(node) gives the nodal force; returns the mean tip x displacement.
double tip_deflection(int nx, int ny, int nz, double bx, double by, double L, bool plain,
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
          element_KM_hexa8(e, node_xyz.data(), D, Ke, Me);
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
  double tip = 0;
  for (int n = point_num - layer; n < point_num; n++) tip += f[map[3 * n]];
  return tip / layer;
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
