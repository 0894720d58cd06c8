#include "analysis/hexa8_one_point.h"

#include <tnt_array2d.h>

#include <cmath>

#include "analysis/hexa8_centre_volume.h"
#include "analysis/hexa8_modes_nonlinear.h"
#include "analysis/nonlinear_kernels.h"
#include "analysis/plastic_update.h"
#include "fem/hexa8_incompatible.h"
#include "fem/small_dense.h"

namespace quarzel {

namespace {

// c[k][n]: the monomials 1, xi, eta, zeta, xi eta, eta zeta, zeta xi, xi eta zeta at local node
// n (natural coordinates of hexa8_node_natural), fixed at compile time so that the sums over the
// nodes unroll into additions and subtractions.
struct MonomialTable {
  double c[8][8];
};

constexpr MonomialTable make_monomials() {
  constexpr double r[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},
                              {1, -1, 1},  {1, -1, -1},  {1, 1, -1},  {1, 1, 1}};
  MonomialTable t{};
  for (int n = 0; n < 8; n++) {
    const double v[8] = {1,
                         r[n][0],
                         r[n][1],
                         r[n][2],
                         r[n][0] * r[n][1],
                         r[n][1] * r[n][2],
                         r[n][2] * r[n][0],
                         r[n][0] * r[n][1] * r[n][2]};
    for (int k = 0; k < 8; k++) t.c[k][n] = v[k];
  }
  return t;
}

constexpr MonomialTable kMonomials = make_monomials();

const MonomialTable& monomials() {
  return kMonomials;
}

// The element's volume V (signed), b_n = dV/dx_n and the coefficients a_k of its map.
struct Centre {
  double V;
  double b[8][3];
  double a[8][3];
};

void centre_geometry(const double x[8][3], Centre& g) {
  centre_volume_gradient(x, g.V, g.b, g.a);
}

// B = b / V, the mean gradients.
void mean_gradients(const Centre& g, double B[8][3]) {
  const double inv = 1.0 / g.V;
  for (int n = 0; n < 8; n++)
    for (int a = 0; a < 3; a++) B[n][a] = g.b[n][a] * inv;
}

// L[A][B] = d u_A / d x_B = sum_n u_n,A b_n,B / V.
void increment_gradient(const Centre& g, const double u[24], double L[3][3]) {
  const double inv = 1.0 / g.V;
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      double v = 0.0;
      for (int n = 0; n < 8; n++) v += u[3 * n + a] * g.b[n][b];
      L[a][b] = v * inv;
    }
}

// f_n += w sigma . B_n.
void add_centre_force(const double B[8][3], const double s[6], double w, double f[24]) {
  for (int n = 0; n < 8; n++) {
    f[3 * n] += w * (s[0] * B[n][0] + s[3] * B[n][1] + s[5] * B[n][2]);
    f[3 * n + 1] += w * (s[3] * B[n][0] + s[1] * B[n][1] + s[4] * B[n][2]);
    f[3 * n + 2] += w * (s[5] * B[n][0] + s[4] * B[n][1] + s[2] * B[n][2]);
  }
}

// q[3a + A] = sum_n gamma_a,n u_n,A = h_a . u_A - 8 (L a_(4+a))_A, since gamma_a,n = h_a,n -
// 8 a_(4+a) . B_n and h_a . u_A is 8 times the coefficient 4 + a of u.
void hourglass_amplitudes(const Centre& g, const double u[24], const double L[3][3], double q[12]) {
  double au[8][3];
  gather_coordinates(reinterpret_cast<const double(*)[3]>(u), au);
  for (int m = 0; m < 4; m++)
    for (int A = 0; A < 3; A++)
      q[3 * m + A] = 8.0 * (au[4 + m][A] - L[A][0] * g.a[4 + m][0] - L[A][1] * g.a[4 + m][1] -
                            L[A][2] * g.a[4 + m][2]);
}

// f_n += sum_a gamma_a,n F_a = sum_a h_a,n F_a - M b_n / V with M = 8 sum_a F_a a_(4+a)^T.
void add_hourglass_force(const Centre& g, const double F[12], double f[24]) {
  const double scale = 8.0 / g.V;
  double M[3][3];
  for (int A = 0; A < 3; A++)
    for (int B = 0; B < 3; B++)
      M[A][B] = scale * (F[A] * g.a[4][B] + F[3 + A] * g.a[5][B] + F[6 + A] * g.a[6][B] +
                         F[9 + A] * g.a[7][B]);
  for (int i = 0; i < 4; i++)
    for (int A = 0; A < 3; A++) {
      // h at the pair i, 4 + i: xi eta = -+eta, eta zeta, zeta xi = -+zeta, xi eta zeta.
      const double even = kEta[i] * kZeta[i] * F[3 + A];
      const double odd = kEta[i] * F[A] + kZeta[i] * F[6 + A] + kEta[i] * kZeta[i] * F[9 + A];
      f[3 * i + A] +=
          even - odd - (M[A][0] * g.b[i][0] + M[A][1] * g.b[i][1] + M[A][2] * g.b[i][2]);
      f[3 * (4 + i) + A] +=
          even + odd -
          (M[A][0] * g.b[4 + i][0] + M[A][1] * g.b[4 + i][1] + M[A][2] * g.b[4 + i][2]);
    }
}

// y = C x for the packed symmetric C: y_i = sum_j C_ij x_j in ascending j, twelve sums that
// do not wait for each other.
void packed_product(const double C[kHourglassPacked], const double x[12], double y[12]) {
  for (int i = 0; i < 12; i++) {
    double v = 0.0;
    for (int j = 0; j < 12; j++) v += C[kHourglassIndex.entry[i][j]] * x[j];
    y[i] = v;
  }
}

// out_a = R v_a (transpose: R^T v_a) for the four 3-vectors of v.
void turn(const double R[9], const double v[12], bool transpose, double out[12]) {
  for (int a = 0; a < 4; a++)
    for (int i = 0; i < 3; i++) {
      double s = 0.0;
      for (int j = 0; j < 3; j++) s += (transpose ? R[3 * j + i] : R[3 * i + j]) * v[3 * a + j];
      out[3 * a + i] = s;
    }
}

// R = (I - W/2)^-1 (I + W/2) R, W the spin increment with W01 = w[0], W12 = w[1], W20 = w[2]:
// for W of the axial vector o (|o| = theta) the Cayley factor is
// I + (W + W^2 / 2) / (1 + theta^2 / 4), W^2 = o o^T - theta^2 I.
void turn_frame(const double w[3], double R[9]) {
  const double o[3] = {-w[1], -w[2], -w[0]};
  const double theta2 = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
  const double c = 1.0 / (1.0 + 0.25 * theta2);
  const double W[3][3] = {{0, w[0], -w[2]}, {-w[0], 0, w[1]}, {w[2], -w[1], 0}};
  double Q[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      Q[i][j] =
          (i == j ? 1.0 : 0.0) + c * (W[i][j] + 0.5 * (o[i] * o[j] - (i == j ? theta2 : 0.0)));
  double old[9];
  for (int i = 0; i < 9; i++) old[i] = R[i];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      R[3 * i + j] = Q[i][0] * old[j] + Q[i][1] * old[3 + j] + Q[i][2] * old[6 + j];
}

}  // namespace

void hexa8_one_point_geometry(const double x[8][3], Hexa8OnePointGeometry& g) {
  Centre c;
  centre_geometry(x, c);
  g.V = c.V;
  for (int n = 0; n < 8; n++)
    for (int A = 0; A < 3; A++) g.b[n][A] = c.b[n][A];
  // gamma_a,n = h_a,n - sum_A (h_a . x_A) b_n,A / V with h_a . x_A = 8 a_(4+a),A.
  const MonomialTable& t = monomials();
  const double inv = 8.0 / c.V;
  for (int m = 0; m < 4; m++)
    for (int n = 0; n < 8; n++)
      g.gamma[m][n] = t.c[4 + m][n] - inv * (c.a[4 + m][0] * c.b[n][0] + c.a[4 + m][1] * c.b[n][1] +
                                             c.a[4 + m][2] * c.b[n][2]);
}

bool hexa8_hourglass_stiffness(const double X[8][3], const double D[6][6],
                               double C[kHourglassPacked]) {
  static thread_local Hexa8Matrix33 K33;
  if (hexa8_integrate_33(X, D, 0.0, K33, nullptr) == Hexa8Status::degenerate) return false;
  double K[24 * 24], q[24], zero[kModesDofs] = {};
  Hexa8ModesCondensation modes;
  if (!condense_hexa8_modes(&K33[0][0], zero, K, q, modes)) return false;
  Hexa8OnePointGeometry g;
  hexa8_one_point_geometry(X, g);
  if (!(g.V != 0.0) || !std::isfinite(g.V)) return false;
  double B[8][3], K1[24 * 24] = {};
  for (int n = 0; n < 8; n++)
    for (int a = 0; a < 3; a++) B[n][a] = g.b[n][a] / g.V;
  add_gradient_BtDB(K1, 24, 8, B, D, std::fabs(g.V));
  mirror_upper_blocks(K1, 24, 8);
  for (int i = 0; i < 24 * 24; i++) K[i] -= K1[i];
  // C = (G^-1 x I) Gamma^T K Gamma (G^-1 x I), G = gamma gamma^T.
  TNT::Array2D<double> G(4, 4), Ginv;
  for (int p = 0; p < 4; p++)
    for (int r = 0; r < 4; r++) {
      double v = 0.0;
      for (int n = 0; n < 8; n++) v += g.gamma[p][n] * g.gamma[r][n];
      G[p][r] = v;
    }
  if (!invert_by_lu(G, Ginv)) return false;
  double T[12][12], KG[24][12];
  for (int row = 0; row < 24; row++)
    for (int r = 0; r < 4; r++)
      for (int B2 = 0; B2 < 3; B2++) {
        double v = 0.0;
        for (int m = 0; m < 8; m++) v += K[row * 24 + 3 * m + B2] * g.gamma[r][m];
        KG[row][3 * r + B2] = v;
      }
  for (int p = 0; p < 4; p++)
    for (int A = 0; A < 3; A++)
      for (int col = 0; col < 12; col++) {
        double v = 0.0;
        for (int n = 0; n < 8; n++) v += g.gamma[p][n] * KG[3 * n + A][col];
        T[3 * p + A][col] = v;
      }
  double full[12][12];
  for (int i = 0; i < 12; i++)
    for (int j = 0; j < 12; j++) {
      const int p = i / 3, A = i % 3, r = j / 3, B2 = j % 3;
      double v = 0.0;
      for (int s = 0; s < 4; s++)
        for (int t = 0; t < 4; t++) v += Ginv[p][s] * T[3 * s + A][3 * t + B2] * Ginv[t][r];
      full[i][j] = v;
    }
  for (int i = 0; i < 12; i++)
    for (int j = i; j < 12; j++) C[kHourglassIndex.entry[i][j]] = 0.5 * (full[i][j] + full[j][i]);
  return true;
}

void hexa8_one_point_step(const double x[8][3], const double du[24], double dt,
                          const Hexa8OnePointMaterial& m, const double C[kHourglassPacked],
                          const double sigma[6], Hexa8OnePointState st, double dsig[6],
                          double deps[6], double f[24], Hexa8OnePointWork& work) {
  Centre g;
  centre_geometry(x, g);
  double L[3][3];
  increment_gradient(g, du, L);
  deps[0] = L[0][0];
  deps[1] = L[1][1];
  deps[2] = L[2][2];
  deps[3] = L[0][1] + L[1][0];
  deps[4] = L[1][2] + L[2][1];
  deps[5] = L[2][0] + L[0][2];
  const double w[3] = {0.5 * (L[0][1] - L[1][0]), 0.5 * (L[1][2] - L[2][1]),
                       0.5 * (L[2][0] - L[0][2])};
  blockwise_stress(m.D, deps, dsig);
  double J[6];
  rotation_correction(sigma, w, J);
  for (int k = 0; k < 6; k++) dsig[k] += J[k];
  if (m.plastic) plastic_correction(sigma, m.Sy, m.H, m.G, st.mises_prev, st.eps_p, dsig);
  const double Vabs = std::fabs(g.V);
  double updated[6], stress_work = 0.0;
  for (int k = 0; k < 6; k++) {
    updated[k] = sigma[k] + dsig[k];
    stress_work += (sigma[k] + 0.5 * dsig[k]) * deps[k];
  }
  work.stress = Vabs * stress_work;
  for (int k = 0; k < 24; k++) f[k] = 0.0;
  add_centre_force(g.b, updated, g.V > 0.0 ? 1.0 : -1.0, f);
  double q[12];
  hourglass_amplitudes(g, du, L, q);
  if (m.viscous) {
    // The internal force c q / dt on each mode resists the motion: it takes c |q|^2 / dt.
    const double c = m.kappa * m.rho_c * std::cbrt(Vabs * Vabs) / 4.0;
    double F[12], dissipated = 0.0;
    for (int k = 0; k < 12; k++) {
      F[k] = c * q[k] / dt;
      dissipated += F[k] * q[k];
    }
    add_hourglass_force(g, F, f);
    work.hourglass = dissipated;
    return;
  }
  turn_frame(w, st.R);
  double q_local[12], dQ[12] = {}, before[12], energy2 = 0.0;
  turn(st.R, q, true, q_local);
  packed_product(C, q_local, dQ);
  for (int k = 0; k < 12; k++) {
    before[k] = st.Q[k];
    st.Q[k] += m.kappa * dQ[k];
    st.q_e[k] += q_local[k];
    energy2 += st.Q[k] * st.q_e[k];
  }
  if (m.plastic && m.Sy > 0.0 && energy2 > 0.0) {
    // sigma_a^2 = 6 E W / V with W = energy2 / 2.
    const double amplitude2 = 3.0 * m.E * energy2 / Vabs;
    const double yield = m.H > 0.0 ? m.Sy + m.H * *st.eps_p : m.Sy;
    if (amplitude2 > yield * yield) {
      const double scale = yield / std::sqrt(amplitude2);
      for (int k = 0; k < 12; k++) {
        st.Q[k] *= scale;
        st.q_e[k] *= scale;
      }
    }
  }
  double hourglass_work = 0.0;
  for (int k = 0; k < 12; k++) hourglass_work += 0.5 * (before[k] + st.Q[k]) * q_local[k];
  work.hourglass = hourglass_work;
  double F[12];
  turn(st.R, st.Q, false, F);
  add_hourglass_force(g, F, f);
}

void hexa8_one_point_force(const double x[8][3], const Hexa8OnePointMaterial& m,
                           const double sigma[6], const double Q[12], const double R[9],
                           double f[24]) {
  Centre g;
  centre_geometry(x, g);
  double B[8][3];
  mean_gradients(g, B);
  for (int k = 0; k < 24; k++) f[k] = 0.0;
  add_centre_force(B, sigma, std::fabs(g.V), f);
  if (m.viscous) return;
  double F[12];
  turn(R, Q, false, F);
  add_hourglass_force(g, F, f);
}

void hexa8_one_point_stiffness_product(const double x[8][3], const Hexa8OnePointMaterial& m,
                                       const double C[kHourglassPacked], const double u[24],
                                       double f[24]) {
  Centre g;
  centre_geometry(x, g);
  double B[8][3], L[3][3];
  mean_gradients(g, B);
  increment_gradient(g, u, L);
  double eps[6], sig[6];
  point_strain(B, 8, u, eps);
  blockwise_stress(m.D, eps, sig);
  for (int k = 0; k < 24; k++) f[k] = 0.0;
  add_centre_force(B, sig, std::fabs(g.V), f);
  if (m.viscous) return;
  double q[12], F[12] = {};
  hourglass_amplitudes(g, u, L, q);
  packed_product(C, q, F);
  for (double& v : F) v *= m.kappa;
  add_hourglass_force(g, F, f);
}

}  // namespace quarzel
