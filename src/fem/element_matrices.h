// Element stiffness K and consistent mass M of the three element types (DOFs node-major,
// 3 i + c), and the element loop that adds them into the compressed rows.
#pragma once

#include <tnt_array2d.h>

#include "fem/dmat.h"

namespace quarzel {

// 8-node hexahedron with nine condensed incompatible modes; K and M are resized to 24 x 24.
// xyz holds 3 doubles per node (node_xyz, or current coordinates of a nonlinear driver).
void element_KM_hexa8(int e, const double* xyz, const DmatTable& Dmat, TNT::Array2D<double>& K,
                      TNT::Array2D<double>& M);

// 4-node constant-strain tetrahedron on node_xyz; K and M resized to 12 x 12.
void element_KM_tetra4(int e, const DmatTable& Dmat, TNT::Array2D<double>& K,
                       TNT::Array2D<double>& M);

// 10-node isoparametric tetrahedron on node_xyz (K by the 4-point rule, M by a rule exact for
// degree 5); K and M resized to 30 x 30.
void element_KM_tetra10(int e, const DmatTable& Dmat, TNT::Array2D<double>& K,
                        TNT::Array2D<double>& M);

// K and M of element e of the loaded model's element type, on node_xyz.
void element_KM(int e, const DmatTable& Dmat, TNT::Array2D<double>& K, TNT::Array2D<double>& M);

// Adds every element's K and M into the compressed rows (row_len, row_start, cols over the
// unsupported DOFs; both triangles stored) at K_values and M_values; prints the timing.
void calculate_KM_sparse(const int* row_len, const int* row_start, const int* cols,
                         double* K_values, double* M_values, const DmatTable& Dmat,
                         int nodes_per_element);

}  // namespace quarzel
