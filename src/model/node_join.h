// Finding coincident nodes: a hashed grid of node coordinates, so that joining a part looks
// only at the model nodes near each of its nodes instead of at all of them.
#pragma once

#include <vector>

namespace quarzel {

// Model nodes hashed by the grid cell of their coordinates. Cells are ten tolerances wide; a
// query visits every cell its tolerance box touches, so no pair is missed at a cell border.
struct NodeIndex {
  double tol = 1e-6;
  double cell = 1e-5;
  std::vector<long long> slot_key;  // 3 cell coordinates per hash slot
  std::vector<int> slot_head;       // first node of the slot's cell, -1 none, -2 unused slot
  std::vector<int> next_node;       // per node (1-based number - 1): next node of its cell
  std::vector<int> node_slot;       // per node: its slot, -1 when not indexed (non-finite)
  int slots_used = 0;
};

// A coincident pair: model node p and local node q, both 1-based.
struct NodeMatch {
  int p;
  int q;
};

// Empties index for pairs closer than tol (|dx| + |dy| + |dz| < tol).
void clear_node_index(NodeIndex& index, double tol);

// Adds node (1-based) at xyz. Nodes are added in ascending order of their numbers.
void insert_node(NodeIndex& index, int node, const double xyz[3]);

// Node (1-based) moves from old_xyz to new_xyz.
void move_node(NodeIndex& index, int node, const double old_xyz[3], const double new_xyz[3]);

// Every pair of an indexed node p (coordinates in model_xyz, 3 per node) and a local node q
// with |xp - xq| + |yp - yq| + |zp - zq| < tol, ordered by p, then q: the order in which
// comparing every model node with every local node finds them.
void find_node_matches(const NodeIndex& index, const double* model_xyz, const double* local_xyz,
                       int local_num, std::vector<NodeMatch>& pairs);

// Model numbers of local nodes 1..local_num (new_number[q - 1]): a matched node takes the model
// node of its first pair; the others follow point_num in local order. Returns the number of
// matched local nodes (a local node with several pairs counts once).
int renumber_local_nodes(const std::vector<NodeMatch>& pairs, int local_num, int point_num,
                         std::vector<int>& new_number);

}  // namespace quarzel
