// The condensed consistent mass with the stiffness: the first bending frequency of a slender
// clamped beam against Euler-Bernoulli, omega_1 = 1.8751^2 sqrt(E I / (rho A L^4)).
#include <jama_eig.h>
#include <jama_lu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// Lowest eigenvalue of K x = lambda M x, from the (real) spectrum of M^-1 K.
double lowest_eigenvalue(const TNT::Array2D<double>& K, const TNT::Array2D<double>& M) {
  JAMA::LU<double> lu(M);
  EXPECT_TRUE(lu.isNonsingular());
  JAMA::Eigenvalue<double> eig(lu.solve(K));
  TNT::Array1D<double> re, im;
  eig.getRealEigenvalues(re);
  eig.getImagEigenvalues(im);
  double lo = re[0];
  for (int i = 0; i < re.dim(); i++) {
    EXPECT_NEAR(im[i], 0.0, 1e-9 * std::fabs(re[i]));
    lo = std::min(lo, re[i]);
  }
  return lo;
}

}  // namespace

TEST(BeamVibration, FirstBendingFrequencyOfAClampedBeam) {
  const double E = 200e9, nu = 0.3, rho = 7800, h = 0.1, L = 2.0;
  const int nx = 1, nz = 20;
  install_material(E, nu, rho);
  install_mesh(hexa_grid(nx, nx, nz, [&](int i, int j, int k) {
    return std::array<double, 3>{h * i / nx, h * j / nx, L * k / nz};
  }));
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  assemble_dense(D, K, M);
  // Clamp the z = 0 layer by keeping only the DOFs of the other nodes.
  const int layer = (nx + 1) * (nx + 1), n = 3 * (point_num - layer);
  TNT::Array2D<double> Kf(n, n), Mf(n, n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      Kf[i][j] = K[3 * layer + i][3 * layer + j];
      Mf[i][j] = M[3 * layer + i][3 * layer + j];
    }
  const double omega = std::sqrt(lowest_eigenvalue(Kf, Mf));
  const double I = h * h * h * h / 12, A = h * h;
  const double beta = 1.875104068711961;
  const double exact = beta * beta * std::sqrt(E * I / (rho * A * L * L * L * L));
  // Shear and rotary inertia lower the beam value by about 0.1 % at L/h = 20; the coarse mesh
  // (one element through the depth, twenty along) stays within half a percent.
  EXPECT_NEAR(omega / exact, 1.0, 0.005) << "omega " << omega << " exact " << exact;
}
