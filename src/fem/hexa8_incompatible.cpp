/*
 * Integrates the 33-DOF stiffness and mass of a hexahedron whose trilinear displacement is
 * enriched by quadratic modes, and recovers the mode amplitudes from nodal displacements. The
 * Jacobian at the centre comes first, because the mode gradients at each Gauss point are scaled
 * from it. Amplitude recovery runs the same integration for the mode rows and then solves a 9 x 9
 * system, so stiffness and recovery rest on the same gradients.
 */
#include "fem/hexa8_incompatible.h"

#include <jama_lu.h>

#include <cmath>

#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"

namespace quarzel {

namespace {

// dN (natural derivatives at r), J = dN X and J^-1; returns det J.
double jacobian_at(const double X[8][3], const double r[3], double dN[3][8], double Jinv[3][3]) {
  hexa8_natural_derivatives(r, dN);
  double J[3][3] = {};
  for (int a = 0; a < 3; a++)
    for (int i = 0; i < 8; i++)
      for (int b = 0; b < 3; b++) J[a][b] += dN[a][i] * X[i][b];
  return invert3(J, Jinv);
}

}  // namespace

bool hexa8_centre(const double X[8][3], Hexa8Centre& centre) {
  const double origin[3] = {0, 0, 0};
  double dN0[3][8];
  centre.detJ0 = jacobian_at(X, origin, dN0, centre.J0inv);
  return centre.detJ0 != 0.0;
}

bool hexa8_gradients(const double X[8][3], const Hexa8Centre& centre, const double r[3],
                     double grad[11][3], double* detJ) {
  double dN[3][8], Jinv[3][3];
  *detJ = jacobian_at(X, r, dN, Jinv);
  if (*detJ == 0.0) return false;
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      grad[i][a] = Jinv[a][0] * dN[0][i] + Jinv[a][1] * dN[1][i] + Jinv[a][2] * dN[2][i];
  // Under the weight |det J| this factor leaves +-det J0, so a mode contributes a constant times
  // -2 r_m at each point. At r_m = -0.577 and +0.577 that gives +1.155 and -1.155, which cancel as
  // long as det J keeps its sign.
  const double scale = centre.detJ0 / *detJ;
  for (int m = 0; m < 3; m++) {
    const double dP = -2.0 * r[m];  // d(1 - r_m^2)/d r_m
    for (int a = 0; a < 3; a++) grad[8 + m][a] = centre.J0inv[a][m] * dP * scale;
  }
  return true;
}

// Weights are |det J|, so a mirrored node order gives the same element.
Hexa8Status hexa8_integrate_33(const double X[8][3], const double D[6][6], double density,
                               Hexa8Matrix33& K33, Hexa8Matrix33* M33, bool modes_only) {
  for (int i = 0; i < kHexa8All; i++)
    for (int j = 0; j < kHexa8All; j++) {
      K33[i][j] = 0.0;
      if (M33) (*M33)[i][j] = 0.0;
    }
  Hexa8Centre centre;
  if (!hexa8_centre(X, centre)) return Hexa8Status::degenerate;
  const double g = 1.0 / std::sqrt(3.0);
  const double gp[2] = {-g, g};
  bool folded = false;
  for (double xi : gp)
    for (double eta : gp)
      for (double zeta : gp) {
        const double r[3] = {xi, eta, zeta};
        double grad[11][3], detJ;
        if (!hexa8_gradients(X, centre, r, grad, &detJ)) return Hexa8Status::degenerate;
        // One point whose sign differs from the centre marks the element as folded; integration
        // still runs to the end and fills the matrices.
        folded = folded || (detJ > 0) != (centre.detJ0 > 0);
        const double w = std::fabs(detJ);
        add_gradient_BtDB(&K33[0][0], kHexa8All, 11, grad, D, w, modes_only ? 8 : 0);
        if (!M33) continue;
        double N[8], shape[11];
        hexa8_shape_values(r, N);
        for (int i = 0; i < 8; i++) shape[i] = N[i];
        for (int m = 0; m < 3; m++) shape[8 + m] = 1.0 - r[m] * r[m];
        for (int i = 0; i < 11; i++)
          for (int j = 0; j < 11; j++) {
            const double mij = density * shape[i] * shape[j] * w;
            for (int c = 0; c < 3; c++) (*M33)[3 * i + c][3 * j + c] += mij;
          }
      }
  // Only K33 needs mirroring: the mass loop above runs over all i and j and fills both triangles
  // itself.
  mirror_upper_blocks(&K33[0][0], kHexa8All, 11);
  return folded ? Hexa8Status::folded : Hexa8Status::ok;
}

bool hexa8_mode_amplitudes(const double X[8][3], const double D[6][6], const double u[24],
                           double alpha[9]) {
  // One scratch matrix per thread (33 x 33 doubles, 8712 bytes); old contents do not matter
  // because the integration zeroes it first.
  static thread_local Hexa8Matrix33 K33;
  if (hexa8_integrate_33(X, D, 0.0, K33, nullptr, true) == Hexa8Status::degenerate) return false;
  TNT::Array2D<double> Kii(kHexa8Modes, kHexa8Modes);
  TNT::Array1D<double> rhs(kHexa8Modes);
  for (int i = 0; i < kHexa8Modes; i++) {
    for (int j = 0; j < kHexa8Modes; j++) Kii[i][j] = K33[kHexa8Nodal + i][kHexa8Nodal + j];
    double f = 0.0;
    // The modes carry no external load, so Kii alpha + Kic u = 0 and the right side is -Kic u.
    for (int s = 0; s < kHexa8Nodal; s++) f -= K33[kHexa8Nodal + i][s] * u[s];
    rhs[i] = f;
  }
  JAMA::LU<double> lu(Kii);
  if (!lu.isNonsingular()) return false;
  const TNT::Array1D<double> a = lu.solve(rhs);
  for (int i = 0; i < kHexa8Modes; i++) alpha[i] = a[i];
  return true;
}

}  // namespace quarzel
