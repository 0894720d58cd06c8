// Reverse Cuthill-McKee numbering of the node graph (two nodes are neighbours when they share an
// element), which keeps the skyline profile small on models that no single axis orders well.
#pragma once

#include <vector>

namespace quarzel {

// new_number[n] (0-based) of every node: breadth-first from a pseudo-peripheral node of each
// connected part, neighbours by ascending degree, the whole order reversed.
std::vector<int> rcm_node_numbers(int nodes_per_element);

}  // namespace quarzel
