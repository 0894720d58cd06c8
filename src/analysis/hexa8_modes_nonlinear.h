// The 8-node hexahedron with the nine incompatible modes of the linear element, for the
// geometrically nonlinear static analysis, in total Lagrangian form: on the reference
// gradients G_k of the eight trilinear functions and of the three modes (those of the linear
// element, built on the centre Jacobian so that a constant strain leaves the modes at rest) the
// displacement gradient is H = sum_i u_i G_i^T + sum_m alpha_m G_m^T, F = I + H, the
// Green-Lagrange strain E = (H + H^T + H^T H) / 2 and S = D E (Saint Venant-Kirchhoff). The
// residual and the tangent are the first and second derivatives of the element energy
// sum_p W(E_p) w_p in the 33 unknowns, so the tangent is symmetric and consistent: Newton
// converges quadratically. At a small displacement the element is the linear one.
// DOFs: 3 k + c for function k (0..7 the nodes, 8..10 the modes), component c.
#pragma once

namespace quarzel {

constexpr int kModesFunctions = 11;
constexpr int kModesDofs = 3 * kModesFunctions;

// Reference gradients G[p][k] and weights w[p] = |det J| at the 2 x 2 x 2 Gauss points (point
// 4a + 2b + c for the a-th xi, b-th eta, c-th zeta value, -1/sqrt3 first).
struct Hexa8ModesReference {
  double G[8][kModesFunctions][3];
  double w[8];
};

// False when the reference element is degenerate (a zero Jacobian at the centre or a point).
bool hexa8_modes_reference(const double X[8][3], Hexa8ModesReference& ref);

// Cauchy stress sigma = F S F^T / det F and Euler-Almansi strain e = (I - F^-T F^-1) / 2 at the
// points (x, y, z, xy, yz, zx; engineering shear strains).
struct Hexa8ModesPoints {
  double stress[8][6];
  double strain[8][6];
};

// r (33) = dW/dU, the internal forces of the nodes and the modes, for the nodal displacements
// u (24, node-major) and the mode amplitudes alpha (9, mode-major). K (33 x 33 row-major) =
// d2W/dU2 when given: sum_p w (B^T D B + G_k . S G_l on equal components), B the variation of E.
// points, when given, takes the stress and strain. False when det F is not positive at a point.
bool hexa8_modes_response(const Hexa8ModesReference& ref, const double D[6][6], const double u[24],
                          const double alpha[9], double r[kModesDofs], double* K,
                          Hexa8ModesPoints* points);

// The modes condensed out of the element of tangent K (33 x 33) and residual r:
// K_c = Kuu - Kua Kaa^-1 Kau (24 x 24), q = r_u - Kua Kaa^-1 r_a. Kaa^-1 Kau and Kaa^-1 r_a are
// kept for the mode increment of a nodal increment.
struct Hexa8ModesCondensation {
  double Kaa_inv_Kau[9][24];
  double Kaa_inv_ra[9];
};

// False when Kaa is singular.
bool condense_hexa8_modes(const double* K, const double r[kModesDofs], double* K_c, double q[24],
                          Hexa8ModesCondensation& c);

// d alpha = -(Kaa^-1 r_a + Kaa^-1 Kau du): the mode increment that makes the linearised mode
// residual vanish with the nodal increment du (24).
void hexa8_mode_increment(const Hexa8ModesCondensation& c, const double du[24], double dalpha[9]);

}  // namespace quarzel
