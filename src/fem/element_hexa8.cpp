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

using Matrix33 = double[kAll][kAll];

void fill_nan(TNT::Array2D<double>& A) {
  for (int i = 0; i < A.dim1(); i++)
    for (int j = 0; j < A.dim2(); j++) A[i][j] = std::numeric_limits<double>::quiet_NaN();
}

// K33 and M33 over the 2 x 2 x 2 Gauss points, 24 nodal then 9 internal DOFs (P1x .. P3z).
// The internal-mode derivatives use the centre Jacobian scaled by det J0 / det J, so that they
// integrate to zero on any shape: a constant strain then leaves the modes at rest, which is
// what makes a distorted mesh reproduce a uniform strain. On a parallelepiped this equals the
// Gauss-point Jacobian. Weights are |det J|, so a mirrored node order gives the same element.
bool integrate_33(int e, const double X[8][3], const double D[6][6], double density, Matrix33& K33,
                  Matrix33& M33) {
  const double centre[3] = {0, 0, 0};
  double dN0[3][8];
  hexa8_natural_derivatives(centre, dN0);
  TNT::Array2D<double> J0, J0inv;
  hexa8_jacobian(dN0, X, J0);
  const double detJ0 = det3(J0);
  if (!invert_by_lu(J0, J0inv)) return false;

  const double g = 1.0 / std::sqrt(3.0);
  const double gp[2] = {-g, g};
  TNT::Array2D<double> J, Jinv;
  bool folded = false;
  for (double xi : gp)
    for (double eta : gp)
      for (double zeta : gp) {
        const double r[3] = {xi, eta, zeta};
        double dN[3][8];
        double N[8];
        hexa8_natural_derivatives(r, dN);
        hexa8_shape_values(r, N);
        hexa8_jacobian(dN, X, J);
        const double detJ = det3(J);
        if (detJ == 0.0 || !invert_by_lu(J, Jinv)) return false;
        folded = folded || (detJ > 0) != (detJ0 > 0);

        double grad[11][3] = {};
        for (int i = 0; i < 8; i++)
          for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) grad[i][a] += Jinv[a][b] * dN[b][i];
        const double scale = detJ0 / detJ;
        for (int m = 0; m < 3; m++) {
          const double dP = -2.0 * r[m];  // d(1 - r_m^2)/d r_m
          for (int a = 0; a < 3; a++) grad[8 + m][a] = J0inv[a][m] * dP * scale;
        }
        const double w = std::fabs(detJ);
        add_gradient_BtDB(&K33[0][0], kAll, 11, grad, D, w);

        double shape[11];
        for (int i = 0; i < 8; i++) shape[i] = N[i];
        for (int m = 0; m < 3; m++) shape[8 + m] = 1.0 - r[m] * r[m];
        for (int i = 0; i < 11; i++)
          for (int j = 0; j < 11; j++) {
            const double mij = density * shape[i] * shape[j] * w;
            for (int c = 0; c < 3; c++) M33[3 * i + c][3 * j + c] += mij;
          }
      }
  mirror_upper_blocks(&K33[0][0], kAll, 11);
  if (folded)
    printf(
        "Warning: element %d: the Jacobian changes sign inside the hexahedron; its matrices "
        "are not reliable\n",
        e + 1);
  return true;
}

}  // namespace

// K = Kcc - Kci Kii^-1 Kic; M transformed by the same condensation u_i = -Kii^-1 Kic u_c:
// M = Mcc - Mci X - X^T Mic + X^T Mii X with X = Kii^-1 Kic, evaluated as
// Mcc - Mci X - X^T (Mic - Mii X).
void element_KM_hexa8(int e, const double* xyz, const DmatTable& Dmat, TNT::Array2D<double>& K,
                      TNT::Array2D<double>& M) {
  K = TNT::Array2D<double>(kNodal, kNodal, 0.0);
  M = TNT::Array2D<double>(kNodal, kNodal, 0.0);
  const int m = element_material(e);
  double D[6][6];
  material_D(Dmat, m, D);
  double X[8][3];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) X[i][a] = xyz[3 * (ele_node[8 * e + i] - 1) + a];

  static thread_local Matrix33 K33, M33;
  for (int i = 0; i < kAll; i++)
    for (int j = 0; j < kAll; j++) K33[i][j] = M33[i][j] = 0.0;
  TNT::Array2D<double> Kii(kModes, kModes), Kii_inv;
  bool ok = integrate_33(e, X, D, material.empty() ? 0.0 : material[m].p, K33, M33);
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

  // Column s of X = Kii^-1 Kic and of T = Mic - Mii X, stored by column for unit strides.
  double Xc[kNodal][kModes] = {}, T[kNodal][kModes];
  for (int s = 0; s < kNodal; s++)
    for (int i = 0; i < kModes; i++)
      for (int k = 0; k < kModes; k++) Xc[s][i] += Kii_inv[i][k] * K33[kNodal + k][s];
  for (int s = 0; s < kNodal; s++)
    for (int i = 0; i < kModes; i++) {
      double v = M33[kNodal + i][s];
      for (int k = 0; k < kModes; k++) v -= M33[kNodal + i][kNodal + k] * Xc[s][k];
      T[s][i] = v;
    }
  // Both results are symmetric: the upper triangle is computed and mirrored.
  for (int r = 0; r < kNodal; r++) {
    const double* Kci = &K33[r][kNodal];
    const double* Mci = &M33[r][kNodal];
    for (int s = r; s < kNodal; s++) {
      double k_rs = K33[r][s];
      double m_rs = M33[r][s];
      for (int i = 0; i < kModes; i++) {
        k_rs -= Kci[i] * Xc[s][i];
        m_rs -= Mci[i] * Xc[s][i] + Xc[r][i] * T[s][i];
      }
      K[r][s] = K[s][r] = k_rs;
      M[r][s] = M[s][r] = m_rs;
    }
  }
}

}  // namespace quarzel
