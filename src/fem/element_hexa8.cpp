#include <cmath>
#include <cstdio>
#include <limits>

#include "fem/element_matrices.h"
#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

constexpr int kNodal = 24;
constexpr int kModes = 9;
constexpr int kAll = kNodal + kModes;

void fill_nan(TNT::Array2D<double>& A) {
  for (int i = 0; i < A.dim1(); i++)
    for (int j = 0; j < A.dim2(); j++) A[i][j] = std::numeric_limits<double>::quiet_NaN();
}

// K33 and M33 over the 2 x 2 x 2 Gauss points, 24 nodal then 9 internal DOFs (P1x .. P3z).
// The internal-mode derivatives use the centre Jacobian scaled by det J0 / det J, so that they
// integrate to zero on any shape: a constant strain then leaves the modes at rest, which is
// what makes a distorted mesh reproduce a uniform strain. On a parallelepiped this equals the
// Gauss-point Jacobian.
bool integrate_33(const double X[8][3], const double D[6][6], double density,
                  TNT::Array2D<double>& K33, TNT::Array2D<double>& M33) {
  const double centre[3] = {0, 0, 0};
  double dN0[3][8];
  hexa8_natural_derivatives(centre, dN0);
  TNT::Array2D<double> J0, J0inv;
  hexa8_jacobian(dN0, X, J0);
  const double detJ0 = det3(J0);
  if (!invert_by_lu(J0, J0inv)) return false;

  const double g = 1.0 / std::sqrt(3.0);
  const double gp[2] = {-g, g};
  for (double xi : gp)
    for (double eta : gp)
      for (double zeta : gp) {
        const double r[3] = {xi, eta, zeta};
        double dN[3][8];
        double N[8];
        hexa8_natural_derivatives(r, dN);
        hexa8_shape_values(r, N);
        TNT::Array2D<double> J, Jinv;
        hexa8_jacobian(dN, X, J);
        const double detJ = det3(J);
        if (detJ == 0.0 || !invert_by_lu(J, Jinv)) return false;

        TNT::Array2D<double> B(6, kAll, 0.0);
        for (int i = 0; i < 8; i++) {
          double gx[3] = {0, 0, 0};
          for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) gx[a] += Jinv[a][b] * dN[b][i];
          set_B_columns(B, i, gx);
        }
        const double scale = detJ0 / detJ;
        for (int m = 0; m < 3; m++) {
          const double dP = -2.0 * r[m];  // d(1 - r_m^2)/d r_m
          const double gx[3] = {J0inv[0][m] * dP * scale, J0inv[1][m] * dP * scale,
                                J0inv[2][m] * dP * scale};
          set_B_columns(B, 8 + m, gx);
        }
        const double w = std::fabs(detJ);
        add_BtDB(K33, B, D, w);

        double shape[11];
        for (int i = 0; i < 8; i++) shape[i] = N[i];
        for (int m = 0; m < 3; m++) shape[8 + m] = 1.0 - r[m] * r[m];
        for (int i = 0; i < 11; i++)
          for (int j = 0; j < 11; j++) {
            const double mij = density * shape[i] * shape[j] * w;
            for (int c = 0; c < 3; c++) M33[3 * i + c][3 * j + c] += mij;
          }
      }
  return true;
}

}  // namespace

// K = Kcc - Kci Kii^-1 Kic; M transformed by the same condensation u_i = -Kii^-1 Kic u_c:
// M = Mcc - Mci X - X^T Mic + X^T Mii X with X = Kii^-1 Kic.
void element_KM_hexa8(int e, const double* xyz, DmatTable Dmat, TNT::Array2D<double>& K,
                      TNT::Array2D<double>& M) {
  K = TNT::Array2D<double>(kNodal, kNodal, 0.0);
  M = TNT::Array2D<double>(kNodal, kNodal, 0.0);
  const int m = element_material(e);
  double D[6][6];
  material_D(Dmat, m, D);
  double X[8][3];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) X[i][a] = xyz[3 * (ele_node[8 * e + i] - 1) + a];

  TNT::Array2D<double> K33(kAll, kAll, 0.0), M33(kAll, kAll, 0.0);
  TNT::Array2D<double> Kii(kModes, kModes), Kii_inv;
  bool ok = integrate_33(X, D, material.empty() ? 0.0 : material[m].p, K33, M33);
  if (ok) {
    for (int i = 0; i < kModes; i++)
      for (int j = 0; j < kModes; j++) Kii[i][j] = K33[kNodal + i][kNodal + j];
    ok = invert_by_lu(Kii, Kii_inv);
  }
  if (!ok) {
    printf("element %d: degenerate hexahedron (zero Jacobian)\n", e + 1);
    fill_nan(K);
    fill_nan(M);
    return;
  }

  TNT::Array2D<double> Xc(kModes, kNodal, 0.0);  // Kii^-1 Kic
  for (int i = 0; i < kModes; i++)
    for (int k = 0; k < kModes; k++)
      for (int c = 0; c < kNodal; c++) Xc[i][c] += Kii_inv[i][k] * K33[kNodal + k][c];
  TNT::Array2D<double> MiiX(kModes, kNodal, 0.0);
  for (int i = 0; i < kModes; i++)
    for (int k = 0; k < kModes; k++)
      for (int c = 0; c < kNodal; c++) MiiX[i][c] += M33[kNodal + i][kNodal + k] * Xc[k][c];

  for (int r = 0; r < kNodal; r++)
    for (int s = 0; s < kNodal; s++) {
      double k_rs = K33[r][s];
      double m_rs = M33[r][s];
      for (int i = 0; i < kModes; i++) {
        k_rs -= K33[r][kNodal + i] * Xc[i][s];
        m_rs -= M33[r][kNodal + i] * Xc[i][s] + Xc[i][r] * M33[kNodal + i][s];
        m_rs += Xc[i][r] * MiiX[i][s];
      }
      K[r][s] = k_rs;
      M[r][s] = m_rs;
    }
}

}  // namespace quarzel
