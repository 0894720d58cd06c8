// Finding coincident nodes: a hashed grid of node coordinates, so that joining a part looks
// only at the model nodes near each of its nodes instead of at all of them.
#pragma once

#include <vector>

namespace quarzel {

// A hash slot: the cell's tag (high hash bits) and its first node. Cells whose hashes agree in
// slot and tag share one list; the exact distance test keeps their nodes apart.
struct NodeCell {
  unsigned tag;
  int head;  // first node of the cell, -1 none, -2 unused slot
};

// The nodes of one part (a consecutive range of node numbers): their bounding box and a hash
// table of their cells. A part's table is small enough to stay in the processor cache while
// the next part is joined, and only the parts whose boxes touch that part are searched.
struct NodeGroup {
  int first = 0;  // 0-based range of the group's nodes
  int end = 0;
  double lo[3] = {0, 0, 0};
  double hi[3] = {0, 0, 0};
  bool empty_box = true;
  std::vector<NodeCell> slot;
  int slots_used = 0;
  bool gridded = false;  // entered in the group grid over grid_lo..grid_hi (else loose)
  long long grid_lo[3] = {0, 0, 0};
  long long grid_hi[3] = {0, 0, 0};
};

// A cell of the group grid: its hash and its first entry (-1: unused slot).
struct GroupGridCell {
  unsigned long long key;
  int head;
};

// A group entered in a grid cell, and the cell's next entry (-1 none).
struct GroupGridEntry {
  int group;
  int next;
};

// Model nodes hashed by the grid cell of their coordinates, per group. Cells are ten
// tolerances wide; a query visits every cell its tolerance box touches, so no pair is missed
// at a cell border.
struct NodeIndex {
  double tol = 1e-6;
  double cell = 1e-5;
  std::vector<NodeGroup> group;
  std::vector<int> next_node;                 // per node (1-based number - 1): next of its cell
  std::vector<int> node_slot;                 // per node: its slot, -1 when not indexed
  std::vector<int> node_group;                // per node: its group
  std::vector<unsigned long long> node_hash;  // per node: hash of its cell
  // A coarse grid, about one part wide, locates the groups near a part, so that joining a part
  // does not look at every earlier part. Groups built node by node, or spanning too many grid
  // cells, are loose: every query looks at them.
  double group_cell = 0.0;  // grid width; 0 takes the extent of the first group
  // The grid is one open-addressed table of cell hashes, each heading a list of its groups in
  // grid_entry, so that a lookup costs one or two cache lines rather than a node-based map's
  // bucket, node and list.
  std::vector<GroupGridCell> grid_slot;
  int grid_slots_used = 0;
  std::vector<GroupGridEntry> grid_entry;
  std::vector<int> loose_group;
  mutable std::vector<int> group_seen;  // query stamp per group
  mutable int seen_stamp = 0;
};

// A coincident pair: model node p and local node q, both 1-based.
struct NodeMatch {
  int p;
  int q;
};

// Empties index for pairs closer than tol (|dx| + |dy| + |dz| < tol).
void clear_node_index(NodeIndex& index, double tol);

// Sets the width of the grid that locates groups (about the size of a typical part).
void set_group_cell(NodeIndex& index, double width);

// Reserves the per-node arrays for about node_count nodes.
void reserve_node_index(NodeIndex& index, long long node_count);

// Adds nodes first .. first + count - 1 (1-based, following the nodes already indexed, with
// 3 coordinates each in xyz) as a new group.
void insert_node_group(NodeIndex& index, int first, int count, const double* xyz);

// Adds node (1-based) at xyz to the last group. Nodes are added in ascending order.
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
