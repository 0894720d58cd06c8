// Jacobian determinants of an element's map from natural coordinates at its own nodes: an
// element is valid only when all of them are positive.
#pragma once

namespace quarzel {

// det(dx/dr) at each of the npe nodes (4, 10 or 8) of an element with node coordinates X
// (3 per node, in the model's local order) into det[npe]. Tetrahedra use r = (L1, L2, L3),
// the hexahedron (xi, eta, zeta) in [-1, 1]^3.
void node_jacobians(int npe, const double* X, double* det);

}  // namespace quarzel
