#include <cmath>
#include <cstdio>
#include <limits>

#include "fem/element_matrices.h"
#include "fem/hexa8_incompatible.h"
#include "fem/small_dense.h"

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

ElementShape hexa8_KM(const double X[8][3], const double D[6][6], double density,
                      TNT::Array2D<double>& K, TNT::Array2D<double>& M) {
  K = TNT::Array2D<double>(kNodal, kNodal, 0.0);
  M = TNT::Array2D<double>(kNodal, kNodal, 0.0);
  static thread_local Hexa8Matrix33 K33, M33;
  TNT::Array2D<double> Kii(kModes, kModes), Kii_inv;
  const Hexa8Status status = hexa8_integrate_33(X, D, density, K33, &M33);
  ElementShape shape;
  shape.folded = status == Hexa8Status::folded;
  bool ok = status != Hexa8Status::degenerate;
  if (ok) {
    for (int i = 0; i < kModes; i++)
      for (int j = 0; j < kModes; j++) Kii[i][j] = K33[kNodal + i][kNodal + j];
    ok = invert_by_lu(Kii, Kii_inv);
  }
  if (!ok) {
    fill_nan(K);
    fill_nan(M);
    shape.degenerate = true;
    return shape;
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
  return shape;
}

}  // namespace quarzel
