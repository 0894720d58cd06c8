// The nodes that rigid elements tie together: the rigid node list and each rigid element's part
// of it, shared by the static analyses (one body) and explicit dynamics (one body per element).
#pragma once

#include <vector>

namespace quarzel {

struct RigidNodes {
  // 0-based node numbers, rigid element after rigid element in table order, ascending within
  // one element; a node selected by two elements is listed twice.
  std::vector<int> node;
  // Two ints per rigid element: the position of its first node in `node` and its node count.
  std::vector<int> range;
};

// Selects, for every rigid element of the model store, the nodes of node_xyz inside its box
// (round 0, faces widened by 1e-7) or cylindrical shell (round 1, radii and axial bounds widened
// by 1e-6 about its point) whose x DOF 3n is among free_list[0 .. free_count-1] (ascending), so
// that a supported node is never rigid. Prints the duplicate pairs and "n_dp = %d\n", and a
// warning for every rigid element that selects no free node.
RigidNodes collect_rigid_nodes(const int* free_list, int free_count);

}  // namespace quarzel
