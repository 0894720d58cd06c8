// Quantities derived from node numbers and positions that must be recomputed whenever either
// changes: the outward direction of each node and the node each applied force is drawn at.
#pragma once

namespace quarzel {

// node_n_dir = per-node sign pattern (-1, 0, +1 per component) of the summed outward face
// normals of the elements around the node. 10-node tetrahedra leave it zero.
void fem_node_n_dir();

// Sets the `node` field of every force: the lowest-numbered node at the load point ("node"
// forces, 1e-7 per coordinate) or inside the load box ("area" forces); 0 when none qualifies.
void force_point();

}  // namespace quarzel
