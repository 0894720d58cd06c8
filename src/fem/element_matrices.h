// Element stiffness K and consistent mass M of the three element types (DOFs node-major,
// 3 i + c), and the element loop that adds them into the compressed rows.
#pragma once

#include <tnt_array2d.h>

#include "fem/dmat.h"

namespace quarzel {

// What a kernel finds out about the element's shape: a Jacobian that changes sign inside it
// (folded: the matrices are not reliable), or nothing to integrate or invert on (degenerate:
// the matrices are not finite).
struct ElementShape {
  bool folded = false;
  bool degenerate = false;
};

// The element kernels: K and M of one element from its node coordinates X (in the element's
// node order), the material's D and its density.
// 8-node hexahedron with nine condensed incompatible modes; K and M are resized to 24 x 24.
ElementShape hexa8_KM(const double X[8][3], const double D[6][6], double density,
                      TNT::Array2D<double>& K, TNT::Array2D<double>& M);
// 4-node constant-strain tetrahedron; K and M resized to 12 x 12.
ElementShape tetra4_KM(const double X[4][3], const double D[6][6], double density,
                       TNT::Array2D<double>& K, TNT::Array2D<double>& M);
// 10-node isoparametric tetrahedron (K by the 4-point rule, M by a rule exact for degree 5);
// K and M resized to 30 x 30.
ElementShape tetra10_KM(const double X[10][3], const double D[6][6], double density,
                        TNT::Array2D<double>& K, TNT::Array2D<double>& M);

// K and M of element e of the loaded model's element type: its node coordinates gathered from
// xyz (3 doubles per node: node_xyz, or the current coordinates of a nonlinear driver) and its
// material's D and density, handed to the kernel; a folded or degenerate element is named on
// the console.
void element_KM(int e, const double* xyz, const DmatTable& Dmat, TNT::Array2D<double>& K,
                TNT::Array2D<double>& M);

// Adds every element's K and M into the compressed rows (row_len, row_start, cols over the
// unsupported DOFs; both triangles stored) at K_values and M_values; prints the timing.
void calculate_KM_sparse(const int* row_len, const int* row_start, const int* cols,
                         double* K_values, double* M_values, const DmatTable& Dmat,
                         int nodes_per_element);

}  // namespace quarzel
