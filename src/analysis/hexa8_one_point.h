// The one-point 8-node hexahedron of explicit dynamics with hourglass control. The stress lives
// at the centre and sees the mean strain rate, B = (1/V) dV/dx of the trilinear volume V; the
// four hourglass modes (the nodal patterns xi eta, eta zeta, zeta xi, xi eta zeta, which the
// centre does not see) are resisted through the hourglass vectors
// gamma_a = h_a - sum_A (h_a . x_A) B_A, which are orthogonal to every linear field, so that a
// constant strain stays exact.
// Stiffness form: generalised hourglass forces Q (3 per mode, in the element's frame, which turns
// with the spin of the centre) grow by kappa C q for the hourglass increments q = gamma . du,
// where C is the part of the incompatible-mode element's stiffness that the centre does not carry
// (on the shape at the set-up): with kappa = 1 the element has the incompatible-mode element's
// small-strain stiffness, which bends without locking. With plasticity the hourglass forces of an
// element are held to its yield stress: their energy W = Q . q_e / 2 (q_e the elastic
// hourglass amplitudes) is that of a bending stress varying linearly across the element with the
// amplitude sqrt(6 E W / V), which is scaled back (Q and q_e alike) to the current yield stress
// when above it; otherwise the elastic forces of the thin layers in a fold would outgrow the
// fold's plastic moment many times. Viscous form: internal forces
// kappa rho c V^(2/3) / 4 sum_a gamma_a (gamma_a . v) against the velocity v, c the
// dilatational wave speed.
// Nodes are the local nodes of the 8-node hexahedron (hexa8_node_natural), 3 values per node.
#pragma once

namespace quarzel {

// Packed upper triangle of the 12 x 12 hourglass stiffness, row-major over (mode, axis).
constexpr int kHourglassPacked = 78;

// Entry of (i, j) in the packed upper triangle, for every i and j.
struct HourglassPackedIndex {
  int entry[12][12];
};

constexpr HourglassPackedIndex make_hourglass_index() {
  HourglassPackedIndex p{};
  for (int i = 0; i < 12; i++)
    for (int j = 0; j < 12; j++) {
      const int r = i < j ? i : j, c = i < j ? j : i;
      p.entry[i][j] = r * 12 - r * (r - 1) / 2 + (c - r);
    }
  return p;
}

constexpr HourglassPackedIndex kHourglassIndex = make_hourglass_index();

// Volume V = sum of the trilinear volume (signed), b[i] = dV/dx_i, and the hourglass vectors.
struct Hexa8OnePointGeometry {
  double V;
  double b[8][3];
  double gamma[4][8];
};

void hexa8_one_point_geometry(const double x[8][3], Hexa8OnePointGeometry& g);

// C (packed) of the element on the coordinates X with the elasticity D: the incompatible-mode
// stiffness less |V| B^T D B, written on the hourglass vectors,
// K_IM = |V| B^T D B + sum gamma_a gamma_b C_ab. False for a degenerate element.
bool hexa8_hourglass_stiffness(const double X[8][3], const double D[6][6],
                               double C[kHourglassPacked]);

struct Hexa8OnePointMaterial {
  double D[6][6];
  bool plastic = false;
  double Sy = 0.0, H = 0.0, G = 0.0;  // yield stress, hardening modulus, shear modulus
  double E = 0.0;                     // Young's modulus of D
  bool viscous = false;               // hourglass form: viscous, else stiffness
  double kappa = 0.0;                 // hourglass coefficient
  double rho_c = 0.0;                 // density times the dilatational wave speed
};

// The state an element carries between steps besides its centre stress: hourglass forces Q and
// elastic hourglass amplitudes q_e (12 each, element frame), the frame R (3 x 3 row-major, from
// the set-up axes to the current ones), equivalent plastic strain and the von Mises stress
// before the last update.
struct Hexa8OnePointState {
  double* Q;
  double* q_e;
  double* R;
  double* eps_p;
  double* mises_prev;
};

// Work of one step: stress work |V| sigma_mid . d_eps, and the hourglass work (stiffness: the
// stored energy gained, trapezoidal; viscous: the energy dissipated).
struct Hexa8OnePointWork {
  double stress = 0.0, hourglass = 0.0;
};

// One step of one element: x its coordinates at the end of the step, du the step's increments,
// dt the step. The centre takes d_eps = sym(B du), d_sig = D d_eps turned with the spin of B du
// and returned onto the yield surface (the shared return mapping), the hourglass forces their
// increment; f (24) = |V| B^T (sigma + d_sig) plus the hourglass forces of the new state.
void hexa8_one_point_step(const double x[8][3], const double du[24], double dt,
                          const Hexa8OnePointMaterial& m, const double C[kHourglassPacked],
                          const double sigma[6], Hexa8OnePointState st, double dsig[6],
                          double deps[6], double f[24], Hexa8OnePointWork& work);

// f (24) = the internal force of the element in the state (sigma, Q, R) on x.
void hexa8_one_point_force(const double x[8][3], const Hexa8OnePointMaterial& m,
                           const double sigma[6], const double Q[12], const double R[9],
                           double f[24]);

// f = K u (24) of the element at rest on x: |V| B^T D B u plus, for the stiffness form,
// kappa sum gamma_a gamma_b C_ab u.
void hexa8_one_point_stiffness_product(const double x[8][3], const Hexa8OnePointMaterial& m,
                                       const double C[kHourglassPacked], const double u[24],
                                       double f[24]);

}  // namespace quarzel
