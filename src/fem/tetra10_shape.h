// Quadratic 10-node tetrahedron as an isoparametric element: the ten shape functions and the
// map x(L) = sum_i N_i(L) x_i over all ten nodes, so that curved edges (mid-side nodes off the
// chord) enter the Jacobian. Local nodes: corners 0..3, then the edges 0-1, 1-2, 0-2, 0-3, 1-3,
// 2-3. Natural coordinates r = (L1, L2, L3) with L0 = 1 - L1 - L2 - L3.
#pragma once

#include <tnt_array2d.h>

namespace quarzel {

// Corner pairs of the edge nodes 4..9.
extern const int tetra10_edge[6][2];

// Volume coordinates of the ten local nodes.
extern const double tetra10_node_L[10][4];

// N_k = L_k (2 L_k - 1) at the corners, N = 4 L_a L_b at the edge node of (a, b).
void tetra10_shape_values(const double L[4], double N[10]);

// Shape functions and their Cartesian derivatives at one point of an element.
struct Tetra10Point {
  double N[10];
  double grad[10][3];  // dN_i/dx, dN_i/dy, dN_i/dz
  double detJ;         // det(dx/dr), signed
  double V;            // detJ / 6: the tetrahedron volume (tet_volume) on a straight element
};

// J[a][b] = sum_i dN_i/dr_a x_i[b] from the ten node coordinates X; grad = J^-1 dN/dr.
// False (grad undefined) when det J = 0.
bool tetra10_point(const double X[10][3], const double L[4], Tetra10Point& p);

// B (6 x 30, strain order x, y, z, xy, yz, zx, engineering shear) from p.grad.
void tetra10_B(TNT::Array2D<double>& B, const Tetra10Point& p);

// Stiffness rule: the four points (alpha at L_q, beta elsewhere), weight 1/4 each.
constexpr int kTetra10StiffnessPoints = 4;
void tetra10_stiffness_point(int q, double L[4]);

}  // namespace quarzel
