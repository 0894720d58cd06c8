// Element kernels of the updated-geometry formulation shared by the nonlinear static analysis
// and explicit dynamics: the 8-node hexahedron with its eight trilinear shape functions (no
// incompatible modes, 2 x 2 x 2 Gauss points, point 4a + 2b + c for the a-th xi, b-th eta,
// c-th zeta value, -1/sqrt3 first) and the 10-node tetrahedron (four-point rule, point k at
// L_k = 0.5854101966249685). Element DOFs are node-major; local DOF (i, c) is global DOF
// 3 (ele_node - 1) + c. Coordinates xyz hold 3 doubles per node (normally node_cur).
#pragma once

#include <vector>

#include "analysis/analysis_state.h"
#include "fem/dmat.h"
#include "solver/compressed_rows.h"

namespace quarzel {

// Cartesian gradients g[p][i] = dN_i/dx of the element's shape functions at each integration
// point p on the coordinates xyz, and the integration weight w[p]: |det J| for the hexahedron
// (Gauss weight 1), |V| / 4 for the 10-node tetrahedron.
struct ElementGradients {
  int nodes = 0;
  int points = 0;
  double g[8][10][3];
  double w[8];
};

// The kernels: gradients of the element with node coordinates X (in its node order); false
// when the element is degenerate (a zero Jacobian or volume).
bool hexa8_gradients(const double X[8][3], ElementGradients& eg);
bool tetra10_gradients(const double X[10][3], ElementGradients& eg);

// Gradients of element e of the loaded model (element_type 0 or 2), its coordinates gathered
// from xyz; false when the element is degenerate or of another type.
bool element_gradients(int e, const double* xyz, ElementGradients& eg);

// Gradients g[k][i] = dN_i/dx of a 10-node tetrahedron with node coordinates X at its own node
// k (volume coordinates of the node); false for a degenerate element.
bool tetra10_node_gradients(const double X[10][3], double g[10][10][3]);

// Strain at a point from the element's node values u (3 per node, node-major) and the
// gradients g of `nodes` shape functions: eps = B u (x, y, z, xy, yz, zx, engineering shear).
void point_strain(const double (*g)[3], int nodes, const double* u, double eps[6]);

// sig = D eps with D used blockwise: normal stresses from the upper-left 3 x 3 block and the
// normal strains, each shear stress its diagonal entry times the matching shear strain.
void blockwise_stress(const double D[6][6], const double eps[6], double sig[6]);

// Integration point whose values the hexahedron's corner node i takes in the nodal averages.
extern const int hexa8_node_point[8];

// The kernel: K += the tangent stiffness (3 n x 3 n, row-major, n = eg.nodes) of an element
// with gradients eg, material D and the Cauchy stress of its integration points at `stress`
// (6 a point).
void tangent_stiffness(const ElementGradients& eg, const double D[6][6], const double* stress,
                       double* K);

// The tangent stiffness of element e (3 npe x 3 npe, row-major, K zeroed by the caller) on the
// coordinates xyz with the Cauchy stress of its integration points at `stress` (6 a point): NaN
// everywhere for a degenerate element.
void element_tangent(int e, const double* xyz, const double* stress, const DmatTable& Dmat,
                     double* K);

// K_values (entries of the unsupported compressed rows, zeroed by the caller) += the tangent
// stiffness of every element, (B^T D B + G^T S G) w at each point with S the Cauchy stress of
// the point from gp_stress. The element matrices are formed in parallel (N_THREADS); every
// entry receives its terms in element order, so the sum does not depend on the thread count.
// Prints the "    k=%d/%d\r" counter and " Calculate K sparse Complete".
void cal_K_tangent(const CompressedRows& rows, std::vector<double>& K_values, const double* xyz,
                   const double* gp_stress, const DmatTable& Dmat, int nodes_per_element);

// Q (fn_free doubles, full DOF numbering, zeroed by the caller) += the internal force
// sum_p B^T sigma w of every element. Elements are integrated in parallel into buffers of their
// own, which are added into Q in element order.
void cal_QF(const double* xyz, const double* gp_stress, double* Q);

// Strain and stress increments of the DOF increment du (du[dof_map[p]] for a free DOF p,
// 0 for a fixed one, dof_map of fn_free entries) on the coordinates xyz: at every integration
// point eps = B du_e, sig = D eps blockwise; at the nodes the values of the mapped point
// (hexahedron) or evaluated at the node (10-node tetrahedron), averaged over the elements that
// use the node. increments is sized and zeroed here. With the summed fields current, the
// increments also turn them by the rotation of the increment (xyz is then the geometry halfway
// through it), so that a stressed body that rotates rigidly keeps its stress in the material.
void cal_stress(const double* du, const int* dof_map, const double* xyz, const DmatTable& Dmat,
                StressFields& increments, const StressFields* current = nullptr);

}  // namespace quarzel
