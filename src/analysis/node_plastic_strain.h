// The equivalent plastic strain of the integration points carried to the nodes for contours and
// exports, the way the stress is: every element gives each of its nodes a value (the hexahedron
// its nearest point's, the 10-node tetrahedron a corner its point's and a mid-edge node the mean
// of its edge's two, the 4-node tetrahedron its one point's), and a node takes the mean over its
// elements.
#pragma once

#include "analysis/plastic_update.h"

namespace quarzel {

// node_value[n] for every node of the topology, from gp_plastic_strain (one per point).
void nodal_plastic_strain(const ElementTopology& topo, const double* gp_plastic_strain,
                          double* node_value);

}  // namespace quarzel
