// The gather of an element loop: the node coordinates of one element of the loaded model, in
// the element's node order, for the kernels that take coordinates.
#pragma once

namespace quarzel {

// X[i] = the coordinates of node i of element e (1-based connectivity ele_node, the model's
// nodes per element) out of xyz (3 doubles per node: node_xyz, or the current coordinates of a
// nonlinear driver). X holds at least that many rows.
void element_coordinates(int e, const double* xyz, double (*X)[3]);

}  // namespace quarzel
