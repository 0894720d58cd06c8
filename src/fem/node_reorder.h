// Node renumbering that keeps the skyline profile of the stiffness matrix small.
#pragma once

namespace quarzel {

// *band = max over elements of 3 * (largest - smallest node number) + 3; 0 without elements.
void max_element_band(int* band, int nodes_per_element);

// Renumbers all nodes by ascending distance from a point far away along the axis of `type`
// ("LX", "LY", "LZ" or "LMAX"); nodes at equal distance keep their order. Rewrites node_xyz
// and ele_node in place.
void reorder_node_numbers(int nodes_per_element, const char* type);

// Renumbers all nodes in reverse Cuthill-McKee order of the node graph (see node_rcm.h).
void reorder_nodes_rcm(int nodes_per_element);

// The ordering of the linear static and eigen driver, chosen by ORDERING_TYPE; leaves the final
// band measure in *band (the driver passes &diag_num).
void apply_ordering_policy(int* band, int nodes_per_element);

}  // namespace quarzel
