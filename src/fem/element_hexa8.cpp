#include <cmath>
#include <cstdio>
#include <limits>

#include "fem/element_matrices.h"
#include "fem/hexa8_incompatible.h"
#include "fem/small_dense.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

constexpr int kNodal = kHexa8Nodal;
constexpr int kModes = kHexa8Modes;

void fill_nan(TNT::Array2D<double>& A) {
  A = std::numeric_limits<double>::quiet_NaN();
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

  static thread_local Hexa8Matrix33 K33, M33;
  TNT::Array2D<double> Kii(kModes, kModes), Kii_inv;
  const Hexa8Status status =
      hexa8_integrate_33(X, D, material.empty() ? 0.0 : material[m].p, K33, &M33);
  bool ok = status != Hexa8Status::degenerate;
  if (status == Hexa8Status::folded)
    report_warning(
        "Warning: element %d: the Jacobian changes sign inside the hexahedron; its matrices "
        "are not reliable\n",
        e + 1);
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
