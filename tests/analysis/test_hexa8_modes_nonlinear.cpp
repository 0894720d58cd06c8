// The nonlinear incompatible-mode hexahedron against independent truth: its tangent against the
// central differences of its residual, the linear element at a vanishing displacement, the
// Saint Venant-Kirchhoff stress of a homogeneous deformation (which leaves the modes at rest on
// any shape), no stress under a rigid rotation, and the condensed element against the full one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/hexa8_modes_nonlinear.h"
#include "fem/hexa8_incompatible.h"
#include "fem/hexa8_shape.h"
#include "hexa8_test_element.h"

namespace {

using namespace quarzel;

// A hexahedron 2 x 1.5 x 1 with its corners moved off the box by up to a tenth of its size.
void distorted_element(double X[8][3]) {
  const double shift[8][3] = {{0.1, -0.05, 0.02}, {-0.08, 0.04, 0.0},  {0.05, 0.1, -0.06},
                              {0.0, -0.07, 0.09}, {0.12, 0.03, -0.04}, {-0.03, 0.0, 0.08},
                              {0.06, -0.09, 0.0}, {-0.1, 0.05, 0.03}};
  quarzel_test::shifted_box(shift, X);
}

using quarzel_test::isotropic_D;

struct State {
  double u[24], alpha[9];
};

// A large, uneven deformation: stretches, shear and a turn of about 0.3 rad.
State uneven_state(const double X[8][3]) {
  State s;
  for (int i = 0; i < 8; i++) {
    const double* x = X[i];
    s.u[3 * i] = 0.2 * x[0] - 0.3 * x[1] + 0.05 * x[0] * x[1];
    s.u[3 * i + 1] = 0.3 * x[0] + 0.1 * x[1] - 0.04 * x[2] * x[0];
    s.u[3 * i + 2] = -0.15 * x[2] + 0.07 * x[1] * x[2];
  }
  for (int m = 0; m < 9; m++) s.alpha[m] = 0.01 * (m + 1) * (m % 2 ? -1 : 1);
  return s;
}

// Every column of K is the central difference of r in that unknown (step 1e-6).
TEST(Hexa8ModesNonlinear, TangentIsTheDerivativeOfTheResidual) {
  double X[8][3], D[6][6];
  distorted_element(X);
  isotropic_D(200.0, 0.3, D);
  Hexa8ModesReference ref;
  ASSERT_TRUE(hexa8_modes_reference(X, ref));
  const State s = uneven_state(X);
  std::vector<double> K(kModesDofs * kModesDofs);
  double r[kModesDofs];
  ASSERT_TRUE(hexa8_modes_response(ref, D, s.u, s.alpha, r, K.data(), nullptr));
  double scale = 0.0;
  for (double k : K) scale = std::max(scale, std::fabs(k));
  const double h = 1e-6;
  for (int j = 0; j < kModesDofs; j++) {
    State plus = s, minus = s;
    double* p = j < 24 ? &plus.u[j] : &plus.alpha[j - 24];
    double* m = j < 24 ? &minus.u[j] : &minus.alpha[j - 24];
    *p += h;
    *m -= h;
    double rp[kModesDofs], rm[kModesDofs];
    ASSERT_TRUE(hexa8_modes_response(ref, D, plus.u, plus.alpha, rp, nullptr, nullptr));
    ASSERT_TRUE(hexa8_modes_response(ref, D, minus.u, minus.alpha, rm, nullptr, nullptr));
    for (int i = 0; i < kModesDofs; i++)
      ASSERT_NEAR(K[i * kModesDofs + j], (rp[i] - rm[i]) / (2 * h), 1e-7 * scale) << i << " " << j;
  }
}

// At rest the tangent is the linear element's stiffness with its modes (same gradients and
// points), and the residual of a small displacement is that stiffness times it.
TEST(Hexa8ModesNonlinear, SmallDisplacementGivesTheLinearElement) {
  double X[8][3], D[6][6];
  distorted_element(X);
  isotropic_D(200.0, 0.3, D);
  Hexa8ModesReference ref;
  ASSERT_TRUE(hexa8_modes_reference(X, ref));
  static Hexa8Matrix33 K33;
  ASSERT_EQ(hexa8_integrate_33(X, D, 0.0, K33, nullptr), Hexa8Status::ok);
  const State s = uneven_state(X);
  const double eps = 1e-9;
  double u[24], alpha[9], r[kModesDofs];
  for (int i = 0; i < 24; i++) u[i] = eps * s.u[i];
  for (int m = 0; m < 9; m++) alpha[m] = eps * s.alpha[m];
  std::vector<double> K(kModesDofs * kModesDofs);
  ASSERT_TRUE(hexa8_modes_response(ref, D, u, alpha, r, K.data(), nullptr));
  double scale = 0.0;
  for (int i = 0; i < kModesDofs; i++)
    for (int j = 0; j < kModesDofs; j++) scale = std::max(scale, std::fabs(K33[i][j]));
  for (int i = 0; i < kModesDofs; i++) {
    double linear = 0.0;
    for (int j = 0; j < kModesDofs; j++) {
      EXPECT_NEAR(K[i * kModesDofs + j], K33[i][j], 1e-6 * scale) << i << " " << j;
      linear += K33[i][j] * (j < 24 ? u[j] : alpha[j - 24]);
    }
    EXPECT_NEAR(r[i], linear, 1e-6 * scale * eps) << i;
  }
}

// A homogeneous deformation x = F X (a stretch, a shear and a turn) on the distorted element:
// the mode residual vanishes with the modes at rest, and every point carries the Cauchy stress
// F S F^T / det F of S = D E, E = (F^T F - I) / 2, and the Almansi strain.
TEST(Hexa8ModesNonlinear, HomogeneousDeformationIsExactOnAnyShape) {
  double X[8][3], D[6][6];
  distorted_element(X);
  isotropic_D(200.0, 0.25, D);
  Hexa8ModesReference ref;
  ASSERT_TRUE(hexa8_modes_reference(X, ref));
  const double F[3][3] = {{1.2, 0.1, -0.05}, {-0.2, 0.9, 0.15}, {0.05, 0.1, 1.1}};
  double u[24], alpha[9] = {}, r[kModesDofs];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      u[3 * i + a] = F[a][0] * X[i][0] + F[a][1] * X[i][1] + F[a][2] * X[i][2] - X[i][a];
  Hexa8ModesPoints points;
  ASSERT_TRUE(hexa8_modes_response(ref, D, u, alpha, r, nullptr, &points));
  double C[3][3], S[6];
  for (int b = 0; b < 3; b++)
    for (int c = 0; c < 3; c++) C[b][c] = F[0][b] * F[0][c] + F[1][b] * F[1][c] + F[2][b] * F[2][c];
  const double Ev[6] = {
      0.5 * (C[0][0] - 1), 0.5 * (C[1][1] - 1), 0.5 * (C[2][2] - 1), C[0][1], C[1][2], C[2][0]};
  for (int i = 0; i < 6; i++) {
    S[i] = 0.0;
    for (int j = 0; j < 6; j++) S[i] += D[i][j] * Ev[j];
  }
  const double St[3][3] = {{S[0], S[3], S[5]}, {S[3], S[1], S[4]}, {S[5], S[4], S[2]}};
  const double J = F[0][0] * (F[1][1] * F[2][2] - F[1][2] * F[2][1]) -
                   F[0][1] * (F[1][0] * F[2][2] - F[1][2] * F[2][0]) +
                   F[0][2] * (F[1][0] * F[2][1] - F[1][1] * F[2][0]);
  double sigma[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      sigma[a][b] = 0.0;
      for (int c = 0; c < 3; c++)
        for (int d = 0; d < 3; d++) sigma[a][b] += F[a][c] * St[c][d] * F[b][d] / J;
    }
  const double expected[6] = {sigma[0][0], sigma[1][1], sigma[2][2],
                              sigma[0][1], sigma[1][2], sigma[2][0]};
  for (int m = 0; m < 9; m++) EXPECT_NEAR(r[24 + m], 0.0, 1e-10 * 200) << m;
  for (int p = 0; p < 8; p++)
    for (int k = 0; k < 6; k++) EXPECT_NEAR(points.stress[p][k], expected[k], 1e-10 * 200) << p;
  // Almansi: e = F^-T E F^-1, so F^T e F = E.
  auto tensor = [](const double* v, double T[3][3]) {
    const double t[3][3] = {
        {v[0], v[3] / 2, v[5] / 2}, {v[3] / 2, v[1], v[4] / 2}, {v[5] / 2, v[4] / 2, v[2]}};
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) T[a][b] = t[a][b];
  };
  double Et[3][3];
  tensor(Ev, Et);
  for (int p = 0; p < 8; p++) {
    double et[3][3];
    tensor(points.strain[p], et);
    for (int b = 0; b < 3; b++)
      for (int c = 0; c < 3; c++) {
        double v = 0.0;
        for (int a = 0; a < 3; a++)
          for (int d = 0; d < 3; d++) v += F[a][b] * et[a][d] * F[d][c];
        EXPECT_NEAR(v, Et[b][c], 1e-12) << p << " " << b << c;
      }
  }
}

// A rigid rotation by 60 degrees about a skew axis strains nothing: no residual, no stress.
TEST(Hexa8ModesNonlinear, RigidRotationCarriesNoStress) {
  double X[8][3], D[6][6];
  distorted_element(X);
  isotropic_D(200.0, 0.3, D);
  Hexa8ModesReference ref;
  ASSERT_TRUE(hexa8_modes_reference(X, ref));
  const double n[3] = {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
  const double c = std::cos(M_PI / 3), s = std::sin(M_PI / 3);
  double R[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) R[a][b] = (a == b ? c : 0.0) + (1 - c) * n[a] * n[b];
  R[0][1] -= s * n[2];
  R[0][2] += s * n[1];
  R[1][0] += s * n[2];
  R[1][2] -= s * n[0];
  R[2][0] -= s * n[1];
  R[2][1] += s * n[0];
  double u[24], alpha[9] = {}, r[kModesDofs];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      u[3 * i + a] = R[a][0] * X[i][0] + R[a][1] * X[i][1] + R[a][2] * X[i][2] - X[i][a] + 0.3;
  Hexa8ModesPoints points;
  ASSERT_TRUE(hexa8_modes_response(ref, D, u, alpha, r, nullptr, &points));
  for (double v : r) EXPECT_NEAR(v, 0.0, 1e-12 * 200);
  for (int p = 0; p < 8; p++)
    for (int k = 0; k < 6; k++) {
      EXPECT_NEAR(points.stress[p][k], 0.0, 1e-12 * 200);
      EXPECT_NEAR(points.strain[p][k], 0.0, 1e-14);
    }
}

// The condensed element: its tangent times a nodal increment, with the modes following as the
// condensation says, is the full tangent's product, and the mode rows of that product are the
// mode residual's negative (the linearised mode residual vanishes).
TEST(Hexa8ModesNonlinear, CondensationSolvesTheModeRows) {
  double X[8][3], D[6][6];
  distorted_element(X);
  isotropic_D(200.0, 0.3, D);
  Hexa8ModesReference ref;
  ASSERT_TRUE(hexa8_modes_reference(X, ref));
  const State s = uneven_state(X);
  std::vector<double> K(kModesDofs * kModesDofs), Kc(24 * 24);
  double r[kModesDofs], q[24];
  ASSERT_TRUE(hexa8_modes_response(ref, D, s.u, s.alpha, r, K.data(), nullptr));
  Hexa8ModesCondensation c;
  ASSERT_TRUE(condense_hexa8_modes(K.data(), r, Kc.data(), q, c));
  double du[24], dalpha[9], full[kModesDofs];
  for (int i = 0; i < 24; i++) du[i] = 0.01 * std::sin(1.0 + i);
  hexa8_mode_increment(c, du, dalpha);
  for (int i = 0; i < kModesDofs; i++) {
    full[i] = r[i];
    for (int j = 0; j < kModesDofs; j++)
      full[i] += K[i * kModesDofs + j] * (j < 24 ? du[j] : dalpha[j - 24]);
  }
  double scale = 0.0;
  for (double v : r) scale = std::max(scale, std::fabs(v));
  for (int m = 0; m < 9; m++) EXPECT_NEAR(full[24 + m], 0.0, 1e-10 * scale) << m;
  for (int i = 0; i < 24; i++) {
    double condensed = q[i];
    for (int j = 0; j < 24; j++) condensed += Kc[i * 24 + j] * du[j];
    EXPECT_NEAR(condensed, full[i], 1e-10 * scale) << i;
  }
}

}  // namespace
