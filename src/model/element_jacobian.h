// The Jacobian determinant of an element's map from natural coordinates: at the element's own
// nodes (an element is valid only when all of them are positive) and integrated (its volume).
#pragma once

namespace quarzel {

// det(dx/dr) at each of the npe nodes (4, 10 or 8) of an element with node coordinates X
// (3 per node, in the model's local order) into det[npe]. Tetrahedra use r = (L1, L2, L3),
// the hexahedron (xi, eta, zeta) in [-1, 1]^3.
void node_jacobians(int npe, const double* X, double* det);

// The element's volume, the integral of det(dx/dr): exact for the three types (det J is of
// degree 3 on the 10-node tetrahedron, the five-point rule's degree; of degree 2 in each
// coordinate on the hexahedron, the 2 x 2 x 2 Gauss rule's).
double element_volume(int npe, const double* X);

// The volume of `elements` elements of npe nodes each, their 1-based node numbers in ele_node
// and the coordinates in xyz (3 per node): the sum of their element volumes.
double mesh_volume(int npe, const double* xyz, const int* ele_node, int elements);

}  // namespace quarzel
