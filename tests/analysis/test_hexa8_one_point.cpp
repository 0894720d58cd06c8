// The one-point hexahedron's kernels against independent truth: its volume and mean gradients
// against the Gauss rule and central differences, the hourglass vectors against the linear
// fields they must ignore, its stiffness with the hourglass part against the incompatible-mode
// element, a rigid rotation, and the hourglass energy of the stiffness form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/hexa8_modes_nonlinear.h"
#include "analysis/hexa8_one_point.h"
#include "analysis/hexa8_one_point_batch.h"
#include "fem/hexa8_incompatible.h"
#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"
#include "hexa8_test_element.h"

namespace {

using namespace quarzel;

// A hexahedron 2 x 1.5 x 1 with its corners moved off the box by up to an eighth of its size.
void distorted_element(double X[8][3]) {
  const double shift[8][3] = {{0.1, -0.05, 0.02}, {-0.08, 0.04, 0.0},  {0.05, 0.12, -0.06},
                              {0.0, -0.07, 0.09}, {0.12, 0.03, -0.04}, {-0.03, 0.0, 0.08},
                              {0.06, -0.09, 0.0}, {-0.1, 0.05, 0.03}};
  quarzel_test::shifted_box(shift, X);
}

using quarzel_test::isotropic_D;

// V is the 2 x 2 x 2 Gauss sum of det J (exact for the trilinear map), b the central
// differences of V in every coordinate, the mean gradients reproduce every linear field, and
// the hourglass vectors are orthogonal to the constant and the three coordinate fields.
TEST(Hexa8OnePoint, GeometryIsTheTrilinearVolumeAndItsGradient) {
  double X[8][3];
  distorted_element(X);
  Hexa8OnePointGeometry g;
  hexa8_one_point_geometry(X, g);
  const double q = 1.0 / std::sqrt(3.0);
  double V = 0.0;
  for (double xi : {-q, q})
    for (double eta : {-q, q})
      for (double zeta : {-q, q}) {
        const double r[3] = {xi, eta, zeta};
        double dN[3][8], J[3][3] = {}, inv[3][3];
        hexa8_natural_derivatives(r, dN);
        for (int a = 0; a < 3; a++)
          for (int i = 0; i < 8; i++)
            for (int b = 0; b < 3; b++) J[a][b] += dN[a][i] * X[i][b];
        V += invert3(J, inv);
      }
  EXPECT_NEAR(g.V, V, 1e-13 * V);
  const double h = 1e-6;
  for (int n = 0; n < 8; n++)
    for (int a = 0; a < 3; a++) {
      double Xp[8][3], Xm[8][3];
      for (int i = 0; i < 8; i++)
        for (int c = 0; c < 3; c++) Xp[i][c] = Xm[i][c] = X[i][c];
      Xp[n][a] += h;
      Xm[n][a] -= h;
      Hexa8OnePointGeometry gp, gm;
      hexa8_one_point_geometry(Xp, gp);
      hexa8_one_point_geometry(Xm, gm);
      EXPECT_NEAR(g.b[n][a], (gp.V - gm.V) / (2 * h), 1e-8) << n << " " << a;
    }
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      double s = 0.0;
      for (int n = 0; n < 8; n++) s += X[n][a] * g.b[n][b] / g.V;
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-13);
    }
  for (int m = 0; m < 4; m++) {
    double one = 0.0, coordinate[3] = {};
    for (int n = 0; n < 8; n++) {
      one += g.gamma[m][n];
      for (int a = 0; a < 3; a++) coordinate[a] += g.gamma[m][n] * X[n][a];
    }
    EXPECT_NEAR(one, 0.0, 1e-13);
    for (double c : coordinate) EXPECT_NEAR(c, 0.0, 1e-13);
  }
}

// With the full hourglass stiffness (kappa 1) the element's stiffness is the condensed
// incompatible-mode element's, on a regular and on a distorted shape.
TEST(Hexa8OnePoint, StiffnessFormWithKappaOneIsTheIncompatibleModeElement) {
  for (bool distorted : {false, true}) {
    double X[8][3];
    distorted_element(X);
    if (!distorted)
      for (int i = 0; i < 8; i++)
        for (int a = 0; a < 3; a++) X[i][a] = 0.5 * (1 + hexa8_node_natural[i][a]) * (a + 1);
    Hexa8OnePointMaterial m;
    isotropic_D(200.0, 0.3, m.D);
    m.kappa = 1.0;
    double C[kHourglassPacked];
    ASSERT_TRUE(hexa8_hourglass_stiffness(X, m.D, C));
    static Hexa8Matrix33 K33;
    ASSERT_EQ(hexa8_integrate_33(X, m.D, 0.0, K33, nullptr), Hexa8Status::ok);
    double K[24 * 24], q[24], zero[kModesDofs] = {};
    Hexa8ModesCondensation c;
    ASSERT_TRUE(condense_hexa8_modes(&K33[0][0], zero, K, q, c));
    double scale = 0.0;
    for (double k : K) scale = std::max(scale, std::fabs(k));
    for (int j = 0; j < 24; j++) {
      double u[24] = {}, f[24];
      u[j] = 1.0;
      hexa8_one_point_stiffness_product(X, m, C, u, f);
      for (int i = 0; i < 24; i++) EXPECT_NEAR(f[i], K[i * 24 + j], 1e-11 * scale) << distorted;
    }
  }
}

// A rigid rotation in small steps (0.6 rad in 6000) after a load with hourglass content leaves
// the stress and the hourglass forces as they were in the element's frame: the internal force
// turns with the body and keeps its size. (Each step's strain is measured on its end geometry,
// where a turn by dtheta stretches by dtheta^2 / 2: 3e-5 in all against the load's 1e-2.)
TEST(Hexa8OnePoint, RigidRotationTurnsTheStateWithTheBody) {
  double X[8][3];
  distorted_element(X);
  Hexa8OnePointMaterial m;
  isotropic_D(200.0, 0.3, m.D);
  m.kappa = 1.0;
  double C[kHourglassPacked];
  ASSERT_TRUE(hexa8_hourglass_stiffness(X, m.D, C));
  double Q[12] = {}, q_e[12] = {}, R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, eps_p = 0.0, prev = 0.0;
  double sigma[6] = {}, loaded[8][3], x[8][3], du[24], dsig[6], deps[6], f0[24], f[24];
  const Hexa8OnePointState st{Q, q_e, R, &eps_p, &prev};
  Hexa8OnePointWork work;
  for (int n = 0; n < 8; n++) {
    du[3 * n] = 1e-2 * X[n][0] * X[n][1];
    du[3 * n + 1] = -5e-3 * X[n][0] * X[n][2];
    du[3 * n + 2] = 2e-3 * X[n][1];
    for (int a = 0; a < 3; a++) x[n][a] = loaded[n][a] = X[n][a] + du[3 * n + a];
  }
  hexa8_one_point_step(x, du, 1.0, m, C, sigma, st, dsig, deps, f0, work);
  for (int k = 0; k < 6; k++) sigma[k] += dsig[k];
  const int steps = 6000;
  const double angle = 0.6;
  for (int s = 1; s <= steps; s++) {
    const double t = angle * s / steps, c = std::cos(t), sn = std::sin(t);
    double step[24];
    for (int n = 0; n < 8; n++) {
      const double next[3] = {c * loaded[n][0] - sn * loaded[n][1],
                              sn * loaded[n][0] + c * loaded[n][1], loaded[n][2]};
      for (int a = 0; a < 3; a++) {
        step[3 * n + a] = next[a] - x[n][a];
        x[n][a] = next[a];
      }
    }
    hexa8_one_point_step(x, step, 1.0, m, C, sigma, st, dsig, deps, f, work);
    for (int k = 0; k < 6; k++) sigma[k] += dsig[k];
  }
  const double c = std::cos(angle), sn = std::sin(angle);
  double scale = 0.0;
  for (double v : f0) scale = std::max(scale, std::fabs(v));
  for (int n = 0; n < 8; n++) {
    const double turned[3] = {c * f0[3 * n] - sn * f0[3 * n + 1],
                              sn * f0[3 * n] + c * f0[3 * n + 1], f0[3 * n + 2]};
    for (int a = 0; a < 3; a++) EXPECT_NEAR(f[3 * n + a], turned[a], 1e-2 * scale) << n << a;
  }
}

// The stiffness form stores what it takes: over a load and unload of an hourglass pattern the
// hourglass work sums to the energy 1/2 q . C q at the peak and then back to zero.
TEST(Hexa8OnePoint, HourglassWorkIsTheStoredEnergy) {
  double X[8][3];
  distorted_element(X);
  Hexa8OnePointMaterial m;
  isotropic_D(200.0, 0.3, m.D);
  m.kappa = 0.5;
  double C[kHourglassPacked];
  ASSERT_TRUE(hexa8_hourglass_stiffness(X, m.D, C));
  double Q[12] = {}, q_e[12] = {}, R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, eps_p = 0.0, prev = 0.0;
  const Hexa8OnePointState st{Q, q_e, R, &eps_p, &prev};
  Hexa8OnePointGeometry g;
  hexa8_one_point_geometry(X, g);
  double pattern[24];
  for (int n = 0; n < 8; n++)
    for (int a = 0; a < 3; a++) pattern[3 * n + a] = 1e-5 * g.gamma[a % 4][n] * (a + 1);
  double sigma[6] = {}, x[8][3], dsig[6], deps[6], f[24], total = 0.0, peak = 0.0;
  for (int n = 0; n < 8; n++)
    for (int a = 0; a < 3; a++) x[n][a] = X[n][a];
  for (int s = 0; s < 200; s++) {
    const double sign = s < 100 ? 1.0 : -1.0;
    double step[24];
    for (int k = 0; k < 24; k++) step[k] = sign * pattern[k] / 100;
    for (int n = 0; n < 8; n++)
      for (int a = 0; a < 3; a++) x[n][a] += step[3 * n + a];
    Hexa8OnePointWork work;
    hexa8_one_point_step(x, step, 1.0, m, C, sigma, st, dsig, deps, f, work);
    for (int k = 0; k < 6; k++) sigma[k] += dsig[k];
    total += work.hourglass;
    if (s == 99) peak = total;
  }
  double q[12] = {}, Cq[12] = {}, energy = 0.0;
  for (int a = 0; a < 4; a++)
    for (int A = 0; A < 3; A++)
      for (int n = 0; n < 8; n++) q[3 * a + A] += g.gamma[a][n] * pattern[3 * n + A];
  int k = 0;
  for (int i = 0; i < 12; i++)
    for (int j = i; j < 12; j++, k++) {
      Cq[i] += C[k] * q[j];
      if (j > i) Cq[j] += C[k] * q[i];
    }
  for (int i = 0; i < 12; i++) energy += 0.5 * m.kappa * q[i] * Cq[i];
  EXPECT_NEAR(peak, energy, 1e-3 * energy);
  EXPECT_NEAR(total, 0.0, 1e-3 * energy);
}

// The batch step gives every lane the bits of the one-element step, elastic and plastic (a
// return and a held hourglass force), with the stiffness and the viscous form: eight distorted,
// turned and loaded elements in one batch.
TEST(Hexa8OnePoint, BatchGivesTheBitsOfTheOneElementStep) {
  for (int form = 0; form < 3; form++) {
    const bool viscous = form == 2, plastic = form == 1;
    OnePointBatch b;
    OnePointLaneMaterial lanes;
    b.material = &lanes;
    double C[kOnePointLanes][kHourglassPacked], Q[kOnePointLanes][12], qe[kOnePointLanes][12];
    double R[kOnePointLanes][9];
    double lane_C[kHourglassPacked][kOnePointLanes], lane_Q[12][kOnePointLanes],
        lane_qe[12][kOnePointLanes], lane_R[9][kOnePointLanes];
    Hexa8OnePointMaterial m[kOnePointLanes];
    double x[kOnePointLanes][8][3], u[kOnePointLanes][24], sigma[kOnePointLanes][6];
    double eps_p[kOnePointLanes];
    for (int l = 0; l < kOnePointLanes; l++) {
      double X[8][3];
      distorted_element(X);
      isotropic_D(200.0 * (1 + 0.1 * l), 0.25 + 0.02 * l, m[l].D);
      m[l].plastic = plastic;
      m[l].Sy = plastic ? 0.05 : 0.0;
      m[l].H = l % 2 ? 1.0 : 0.0;
      m[l].G = m[l].D[3][3];
      const double lambda = m[l].D[0][1], mu = m[l].D[3][3];
      m[l].E = mu * (3 * lambda + 2 * mu) / (lambda + mu);
      m[l].viscous = viscous;
      m[l].kappa = 0.7;
      m[l].rho_c = 3.0 + l;
      ASSERT_TRUE(hexa8_hourglass_stiffness(X, m[l].D, C[l]));
      const double t = 0.1 * l, c = std::cos(t), sn = std::sin(t);
      for (int n = 0; n < 8; n++) {
        const double p[3] = {c * X[n][0] - sn * X[n][1], sn * X[n][0] + c * X[n][1], X[n][2]};
        for (int a = 0; a < 3; a++) {
          u[l][3 * n + a] = 2e-3 * std::sin(1.0 + l + 3 * n + a) * (1 + X[n][(a + 1) % 3]);
          x[l][n][a] = p[a] + u[l][3 * n + a];
        }
      }
      for (int k = 0; k < 6; k++) sigma[l][k] = 0.04 * std::cos(l + 2.0 * k);
      for (int k = 0; k < 12; k++) {
        Q[l][k] = 0.01 * std::sin(l + k);
        qe[l][k] = 1e-3 * std::cos(l + 2.0 * k);
      }
      for (int k = 0; k < 9; k++) R[l][k] = k % 4 == 0 ? 1.0 : 0.0;
      eps_p[l] = 1e-3 * l;
      for (int n = 0; n < 8; n++)
        for (int a = 0; a < 3; a++) {
          b.x[n][a][l] = x[l][n][a];
          b.u[n][a][l] = u[l][3 * n + a];
        }
      for (int k = 0; k < 6; k++) b.sigma[k][l] = sigma[l][k];
      b.eps_p[l] = eps_p[l];
      for (int r = 0; r < 3; r++) {
        for (int q = 0; q < 3; q++) lanes.D[r][q][l] = m[l].D[r][q];
        lanes.shear[r][l] = m[l].D[3 + r][3 + r];
      }
      lanes.Sy[l] = m[l].Sy;
      lanes.H[l] = m[l].H;
      lanes.G[l] = m[l].G;
      lanes.E[l] = m[l].E;
      lanes.rho_c[l] = m[l].rho_c;
      for (int k = 0; k < kHourglassPacked; k++) lane_C[k][l] = C[l][k];
      for (int k = 0; k < 12; k++) {
        lane_Q[k][l] = Q[l][k];
        lane_qe[k][l] = qe[l][k];
      }
      for (int k = 0; k < 9; k++) lane_R[k][l] = R[l][k];
    }
    b.C = lane_C;
    b.Q = lane_Q;
    b.q_e = lane_qe;
    b.R = lane_R;
    hexa8_one_point_batch_step(b, plastic, viscous, 0.7, 1e-3);
    int returned = 0;
    for (int l = 0; l < kOnePointLanes; l++) {
      double prev = 0.0, dsig[6], deps[6], f[24];
      const Hexa8OnePointState st{Q[l], qe[l], R[l], &eps_p[l], &prev};
      Hexa8OnePointWork work;
      hexa8_one_point_step(x[l], u[l], 1e-3, m[l], C[l], sigma[l], st, dsig, deps, f, work);
      for (int k = 0; k < 6; k++) {
        EXPECT_EQ(b.dsig[k][l], dsig[k]) << form << " " << l;
        EXPECT_EQ(b.deps[k][l], deps[k]) << form << " " << l;
      }
      for (int n = 0; n < 8; n++)
        for (int a = 0; a < 3; a++) EXPECT_EQ(b.f[n][a][l], f[3 * n + a]) << form << " " << l;
      EXPECT_EQ(b.stress_work[l], work.stress) << form << " " << l;
      EXPECT_EQ(b.hourglass_work[l], work.hourglass) << form << " " << l;
      if (!viscous) {
        for (int k = 0; k < 12; k++) {
          EXPECT_EQ(lane_Q[k][l], Q[l][k]) << form << " " << l;
          EXPECT_EQ(lane_qe[k][l], qe[l][k]) << form << " " << l;
        }
        for (int k = 0; k < 9; k++) EXPECT_EQ(lane_R[k][l], R[l][k]) << form << " " << l;
      }
      if (plastic) {
        EXPECT_EQ(b.before[l], prev) << l;
        EXPECT_EQ(b.eps_p[l], eps_p[l]) << l;
        returned += eps_p[l] > 1e-3 * l;
      }
    }
    if (plastic) {
      EXPECT_GT(returned, 0);
    }
  }
}

}  // namespace
