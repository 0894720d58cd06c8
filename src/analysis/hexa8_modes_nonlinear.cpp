/*
 * Computes the large-displacement response of an 8-node hexahedron enriched with nine internal
 * mode parameters, and eliminates those parameters from its equations. The reference step stores
 * gradients and weights of the undeformed element, which the response step turns into residual,
 * optional tangent and optional point stresses and strains. Condensation reduces the tangent and
 * residual to the 24 node DOFs and keeps two solved blocks, from which the mode increment is
 * recovered once the node increment is known. The mode increment is therefore valid only with the
 * condensation of the same state.
 */
#include "analysis/hexa8_modes_nonlinear.h"

#include <tnt_array1d.h>
#include <tnt_array2d.h>
#include <jama_lu.h>

#include <cmath>
#include <cstddef>

#include "fem/hexa8_incompatible.h"
#include "fem/small_dense.h"

namespace quarzel {

namespace {

// Rows and columns 0 to 23 are the node DOFs, 24 to 32 the mode parameters.
constexpr int kN = kModesDofs;

// S (tensor) from its six components x, y, z, xy, yz, zx.
void tensor_of(const double v[6], double T[3][3]) {
  T[0][0] = v[0];
  T[1][1] = v[1];
  T[2][2] = v[2];
  T[0][1] = T[1][0] = v[3];
  T[1][2] = T[2][1] = v[4];
  T[2][0] = T[0][2] = v[5];
}

// The six components x, y, z, xy, yz, zx of a symmetric tensor, the shear ones times `shear`.
void components_of(const double T[3][3], double shear, double v[6]) {
  v[0] = T[0][0];
  v[1] = T[1][1];
  v[2] = T[2][2];
  v[3] = shear * T[0][1];
  v[4] = shear * T[1][2];
  v[5] = shear * T[2][0];
}

// sigma = F S F^T / J and e = (I - F^-T F^-1) / 2 (engineering shear) at one point.
bool spatial_measures(const double F[3][3], const double S[3][3], double stress[6],
                      double strain[6]) {
  double Finv[3][3] = {};
  const double J = invert3(F, Finv);
  // Written as a negation so that a NaN determinant is rejected too, before the division by J.
  if (!(J > 0.0)) return false;
  double FS[3][3], sigma[3][3], binv[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      FS[a][b] = F[a][0] * S[0][b] + F[a][1] * S[1][b] + F[a][2] * S[2][b];
      // binv = F^-T F^-1. For F = diag(2, 1, 1) its first entry is 1/4, so the strain e below is
      // 0.5 (1 - 1/4) = 0.375; a stress S of 10 along x becomes 2 * 10 * 2 / 2 = 20.
      binv[a][b] = Finv[0][a] * Finv[0][b] + Finv[1][a] * Finv[1][b] + Finv[2][a] * Finv[2][b];
    }
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++)
      sigma[a][b] = (FS[a][0] * F[b][0] + FS[a][1] * F[b][1] + FS[a][2] * F[b][2]) / J;
  components_of(sigma, 1.0, stress);
  double e[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) e[a][b] = 0.5 * ((a == b ? 1.0 : 0.0) - binv[a][b]);
  components_of(e, 2.0, strain);
  return true;
}

}  // namespace

// On false, ref may be filled for some points only and must not be used.
bool hexa8_modes_reference(const double X[8][3], Hexa8ModesReference& ref) {
  Hexa8Centre centre;
  if (!hexa8_centre(X, centre)) return false;
  const double g = 1.0 / std::sqrt(3.0);
  const double gp[2] = {-g, g};
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int c = 0; c < 2; c++) {
        // The last local coordinate runs fastest: a = 1, b = 0, c = 1 is point 5 at (g, -g, g).
        // The response reads G and w by this same number.
        const int p = 4 * a + 2 * b + c;
        const double r[3] = {gp[a], gp[b], gp[c]};
        double detJ;
        if (!hexa8_gradients(X, centre, r, ref.G[p], &detJ)) return false;
        ref.w[p] = std::fabs(detJ);
      }
  return true;
}

// K and points may be null, which skips the tangent or the spatial output. On false, r and K have
// still been summed over all the points, but points is filled only up to the first failure.
bool hexa8_modes_response(const Hexa8ModesReference& ref, const double D[6][6], const double u[24],
                          const double alpha[9], double r[kN], double* K,
                          Hexa8ModesPoints* points) {
  // The modes follow the nodes as functions 8 to 10, so that one loop over k serves both, for the
  // deformation gradient as well as for r and K.
  double U[kModesFunctions][3];
  for (int k = 0; k < 8; k++)
    for (int a = 0; a < 3; a++) U[k][a] = u[3 * k + a];
  for (int m = 0; m < 3; m++)
    for (int a = 0; a < 3; a++) U[8 + m][a] = alpha[3 * m + a];
  for (int i = 0; i < kN; i++) r[i] = 0.0;
  if (K)
    for (int i = 0; i < kN * kN; i++) K[i] = 0.0;
  bool ok = true;
  for (int p = 0; p < 8; p++) {
    const double(*G)[3] = ref.G[p];
    const double w = ref.w[p];
    double F[3][3];
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) {
        double h = 0.0;
        for (int k = 0; k < kModesFunctions; k++) h += U[k][a] * G[k][b];
        F[a][b] = (a == b ? 1.0 : 0.0) + h;
      }
    // E = (F^T F - I) / 2 in components, engineering shear.
    double C[3][3];
    for (int b = 0; b < 3; b++)
      for (int c = 0; c < 3; c++)
        C[b][c] = F[0][b] * F[0][c] + F[1][b] * F[1][c] + F[2][b] * F[2][c];
    // The shear entries are C itself, twice the tensor value 0.5 C. A simple shear F[0][1] = 0.1
    // gives E[3] = 0.1 and, through C[1][1] = 1.01, E[1] = 0.005.
    const double E[6] = {
        0.5 * (C[0][0] - 1), 0.5 * (C[1][1] - 1), 0.5 * (C[2][2] - 1), C[0][1], C[1][2], C[2][0]};
    double Sv[6], S[3][3];
    for (int i = 0; i < 6; i++) {
      Sv[i] = 0.0;
      for (int j = 0; j < 6; j++) Sv[i] += D[i][j] * E[j];
    }
    tensor_of(Sv, S);
    // r_(k,a) += w (F S G_k)_a.
    double P[3][3];
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++)
        P[a][b] = F[a][0] * S[0][b] + F[a][1] * S[1][b] + F[a][2] * S[2][b];
    for (int k = 0; k < kModesFunctions; k++)
      for (int a = 0; a < 3; a++)
        r[3 * k + a] += w * (P[a][0] * G[k][0] + P[a][1] * G[k][1] + P[a][2] * G[k][2]);
    const double J = F[0][0] * (F[1][1] * F[2][2] - F[1][2] * F[2][1]) -
                     F[0][1] * (F[1][0] * F[2][2] - F[1][2] * F[2][0]) +
                     F[0][2] * (F[1][0] * F[2][1] - F[1][1] * F[2][0]);
    // An inverted or NaN point marks the result as failed without ending the loop.
    if (!(J > 0.0)) ok = false;
    if (points && ok && !spatial_measures(F, S, points->stress[p], points->strain[p])) ok = false;
    if (!K) continue;
    // Column (k, a) of B: dE for dH = e_a G_k^T.
    double B[6][kN], DB[6][kN];
    for (int k = 0; k < kModesFunctions; k++)
      for (int a = 0; a < 3; a++) {
        const int col = 3 * k + a;
        // From dE = sym(F^T dH). The shear rows carry no factor 0.5 because they are engineering
        // shears.
        B[0][col] = F[a][0] * G[k][0];
        B[1][col] = F[a][1] * G[k][1];
        B[2][col] = F[a][2] * G[k][2];
        B[3][col] = F[a][0] * G[k][1] + F[a][1] * G[k][0];
        B[4][col] = F[a][1] * G[k][2] + F[a][2] * G[k][1];
        B[5][col] = F[a][2] * G[k][0] + F[a][0] * G[k][2];
      }
    for (int i = 0; i < 6; i++)
      for (int col = 0; col < kN; col++) {
        double v = 0.0;
        for (int j = 0; j < 6; j++) v += D[i][j] * B[j][col];
        // The weight enters here, once, so the product with B below needs none.
        DB[i][col] = w * v;
      }
    // Sums the upper triangle only, which relies on a symmetric D.
    for (int row = 0; row < kN; row++)
      for (int col = row; col < kN; col++) {
        double v = 0.0;
        for (int i = 0; i < 6; i++) v += B[i][row] * DB[i][col];
        K[row * kN + col] += v;
      }
    // Initial-stress part: w G_k . S G_l on equal components.
    for (int k = 0; k < kModesFunctions; k++) {
      double SG[3];
      for (int b = 0; b < 3; b++) SG[b] = S[b][0] * G[k][0] + S[b][1] * G[k][1] + S[b][2] * G[k][2];
      // Starting at l = k keeps to the same upper triangle as the material part.
      for (int l = k; l < kModesFunctions; l++) {
        const double v = w * (G[l][0] * SG[0] + G[l][1] * SG[1] + G[l][2] * SG[2]);
        for (int a = 0; a < 3; a++) K[(3 * k + a) * kN + 3 * l + a] += v;
      }
    }
  }
  // Mirrored once all points are in. The condensation needs this, as it reads the mode rows
  // against the node columns, which lie in the lower triangle.
  if (K)
    for (int row = 0; row < kN; row++)
      for (int col = 0; col < row; col++) K[row * kN + col] = K[col * kN + row];
  return ok;
}

// K_c = Kuu - Kua Kaa^-1 Kau and q = ru - Kua Kaa^-1 ra. In scalars, Kuu = 10, Kua = 2, Kaa = 4,
// ru = 3 and ra = 2 give K_c = 10 - 2 * 0.5 = 9 and q = 3 - 2 * 0.5 = 2. K must be the full matrix
// with both triangles.
bool condense_hexa8_modes(const double* K, const double r[kN], double* K_c, double q[24],
                          Hexa8ModesCondensation& c) {
  // The 24 columns of Kau and the residual ra as a 25th share one factorisation.
  TNT::Array2D<double> Kaa(9, 9), rhs(9, 25);
  for (int i = 0; i < 9; i++) {
    for (int j = 0; j < 9; j++) Kaa[i][j] = K[(24 + i) * kN + 24 + j];
    for (int s = 0; s < 24; s++) rhs[i][s] = K[(24 + i) * kN + s];
    rhs[i][24] = r[24 + i];
  }
  JAMA::LU<double> lu(Kaa);
  // Leaves before K_c, q or c is written. The test catches only a pivot that is exactly zero, not
  // a nearly singular block.
  if (!lu.isNonsingular()) return false;
  const TNT::Array2D<double> X = lu.solve(rhs);
  for (int i = 0; i < 9; i++) {
    for (int s = 0; s < 24; s++) c.Kaa_inv_Kau[i][s] = X[i][s];
    c.Kaa_inv_ra[i] = X[i][24];
  }
  for (int row = 0; row < 24; row++) {
    const double* Kua = K + row * kN + 24;
    double v = r[row];
    for (int i = 0; i < 9; i++) v -= Kua[i] * c.Kaa_inv_ra[i];
    q[row] = v;
    // Only col >= row is computed; the assignment below writes both halves.
    for (int col = row; col < 24; col++) {
      double k = K[row * kN + col];
      for (int i = 0; i < 9; i++) k -= Kua[i] * c.Kaa_inv_Kau[i][col];
      K_c[row * 24 + col] = K_c[col * 24 + row] = k;
    }
  }
  return true;
}

// Solves Kaa dalpha = -(ra + Kau du). With the scalars above and du = 1, dalpha = -(0.5 + 0.5) =
// -1, and 2 + 2 * 1 - 4 * 1 = 0 confirms it. A zero du still gives an increment as long as ra is
// not zero.
void hexa8_mode_increment(const Hexa8ModesCondensation& c, const double du[24], double dalpha[9]) {
  for (int i = 0; i < 9; i++) {
    double v = c.Kaa_inv_ra[i];
    for (int s = 0; s < 24; s++) v += c.Kaa_inv_Kau[i][s] * du[s];
    dalpha[i] = -v;
  }
}

}  // namespace quarzel
