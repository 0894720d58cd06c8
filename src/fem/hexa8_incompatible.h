// The 8-node hexahedron with nine incompatible modes P_m = 1 - r_m^2 (m = xi, eta, zeta), each
// in x, y and z: 33 DOFs, the 24 nodal ones first, then the modes mode-major (P1x .. P3z). The
// stiffness condenses the modes; stress recovery gives them back their amplitudes, so that the
// recovered strain is the strain of the element.
#pragma once

namespace quarzel {

constexpr int kHexa8Nodal = 24;
constexpr int kHexa8Modes = 9;
constexpr int kHexa8All = kHexa8Nodal + kHexa8Modes;

using Hexa8Matrix33 = double[kHexa8All][kHexa8All];

// J0^-1 and det J0 at the element centre, on which the mode gradients are built.
struct Hexa8Centre {
  double J0inv[3][3];
  double detJ0;
};

// False when J0 is singular.
bool hexa8_centre(const double X[8][3], Hexa8Centre& centre);

// Cartesian gradients of the eleven functions at natural point r: grad[0..7] = J^-1 dN/dr of the
// nodal functions, grad[8..10] = J0^-1 dP/dr det J0 / det J of the modes (so that the modes
// integrate to zero strain on any shape and a constant strain leaves them at rest). detJ is
// signed. False when J is singular.
bool hexa8_gradients(const double X[8][3], const Hexa8Centre& centre, const double r[3],
                     double grad[11][3], double* detJ);

enum class Hexa8Status { ok, folded, degenerate };

// K33 += |det J| B^T D B and, when M33 is given, M33 += p |det J| N^T N over the 2 x 2 x 2 Gauss
// points (both zeroed first); folded when det J changes sign inside the element. With
// modes_only, K33 holds only the rows and columns of the modes (Kic, Kci, Kii), the rest 0.
Hexa8Status hexa8_integrate_33(const double X[8][3], const double D[6][6], double density,
                               Hexa8Matrix33& K33, Hexa8Matrix33* M33, bool modes_only = false);

// alpha = -Kii^-1 Kic u: the mode amplitudes of the condensed element under nodal displacements
// u (24, node-major). False on a degenerate element.
bool hexa8_mode_amplitudes(const double X[8][3], const double D[6][6], const double u[24],
                           double alpha[9]);

}  // namespace quarzel
