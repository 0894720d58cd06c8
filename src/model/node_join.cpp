#include "model/node_join.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace quarzel {

namespace {

// Cell coordinate of a value. Cells are centred on the multiples of their width, so that the
// round coordinates of most meshes lie mid-cell and a query mostly visits one cell. Values
// beyond the key range share the outermost cells (the exact distance test still decides).
long long cell_of(double v, double inv_cell) {
  const double c = std::floor(v * inv_cell + 0.5);
  // A cell too small for a double gives an infinite inverse, and 0 * inf is not a number.
  if (std::isnan(c)) return 0;
  const double limit = 4.0e18;
  return static_cast<long long>(std::clamp(c, -limit, limit));
}

// The three cell coordinates mixed into one word, then scrambled so that the low bits used by
// the table depend on all of them.
std::uint64_t hash_cell(const long long key[3]) {
  std::uint64_t h = static_cast<std::uint64_t>(key[0]) * 0x9E3779B97F4A7C15ULL ^
                    static_cast<std::uint64_t>(key[1]) * 0xC2B2AE3D27D4EB4FULL ^
                    static_cast<std::uint64_t>(key[2]) * 0x165667B19E3779F9ULL;
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 31;
  return h;
}

std::uint64_t hash_of_point(const double xyz[3], double inv_cell) {
  const long long key[3] = {cell_of(xyz[0], inv_cell), cell_of(xyz[1], inv_cell),
                            cell_of(xyz[2], inv_cell)};
  return hash_cell(key);
}

bool finite3(const double xyz[3]) {
  return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

unsigned tag_of(std::uint64_t hash) {
  return static_cast<unsigned>(hash >> 32);
}

// Slot of the cell with this hash, or the empty slot where it would go.
size_t find_slot(const NodeGroup& g, std::uint64_t hash) {
  const size_t mask = g.slot.size() - 1;
  const unsigned tag = tag_of(hash);
  size_t s = hash & mask;
  while (g.slot[s].head != -2 && g.slot[s].tag != tag) s = (s + 1) & mask;
  return s;
}

// Puts node (0-based, its cell hash already in node_hash) at the head of its slot's list.
// Slots are never freed, so the slot a hash finds never changes between rebuilds.
void link_hashed_node(NodeIndex& index, NodeGroup& g, int node, std::uint64_t hash) {
  const size_t s = find_slot(g, hash);
  NodeCell& cell = g.slot[s];
  if (cell.head == -2) {
    cell.tag = tag_of(hash);
    cell.head = -1;
    ++g.slots_used;
  }
  index.next_node[node] = cell.head;
  cell.head = node;
  index.node_slot[node] = static_cast<int>(s);
}

// Rebuilds group g's table with capacity slots (a power of two), re-entering every indexed
// node of the group by its cell hash; emptied cells are dropped.
void rebuild_slots(NodeIndex& index, NodeGroup& g, size_t capacity) {
  g.slot.assign(capacity, NodeCell{0, -2});
  g.slots_used = 0;
  for (int n = g.first; n < g.end; ++n) {
    if (index.node_slot[n] >= 0) link_hashed_node(index, g, n, index.node_hash[n]);
  }
}

// Widens g's box to hold xyz; true when it grew.
bool extend_box(NodeGroup& g, const double xyz[3]) {
  bool grew = g.empty_box;
  for (int c = 0; c < 3; ++c) {
    grew = grew || xyz[c] < g.lo[c] || xyz[c] > g.hi[c];
    g.lo[c] = g.empty_box ? xyz[c] : std::min(g.lo[c], xyz[c]);
    g.hi[c] = g.empty_box ? xyz[c] : std::max(g.hi[c], xyz[c]);
  }
  g.empty_box = false;
  return grew;
}

constexpr long long kMaxGroupCells = 512;

// Grid cells of group g's box, false when there are more than kMaxGroupCells.
bool group_cells(const NodeIndex& index, const NodeGroup& g, long long lo[3], long long hi[3]) {
  const double inv = 1.0 / index.group_cell;
  long long count = 1;
  for (int c = 0; c < 3; ++c) {
    lo[c] = cell_of(g.lo[c], inv);
    hi[c] = cell_of(g.hi[c], inv);
    count *= std::min(hi[c] - lo[c] + 1, kMaxGroupCells + 1);
    if (count > kMaxGroupCells) return false;
  }
  return true;
}

std::uint64_t grid_key(long long x, long long y, long long z) {
  const long long key[3] = {x, y, z};
  return hash_cell(key);
}

// Slot of the grid cell with this key, or the unused slot where it would go.
size_t find_grid_slot(const std::vector<GroupGridCell>& slots, std::uint64_t key) {
  const size_t mask = slots.size() - 1;
  size_t s = key & mask;
  while (slots[s].head != -1 && slots[s].key != key) s = (s + 1) & mask;
  return s;
}

// First entry of the grid cell with this key, -1 when the cell holds no group.
int grid_cell_head(const NodeIndex& index, std::uint64_t key) {
  if (index.grid_slot.empty()) return -1;
  return index.grid_slot[find_grid_slot(index.grid_slot, key)].head;
}

// Enters group g_id in the grid cell with this key, doubling the table when it is half full.
void add_to_grid_cell(NodeIndex& index, std::uint64_t key, int g_id) {
  if (2 * (static_cast<size_t>(index.grid_slots_used) + 1) > index.grid_slot.size()) {
    std::vector<GroupGridCell> grown(std::max<size_t>(64, 2 * index.grid_slot.size()),
                                     GroupGridCell{0, -1});
    for (const GroupGridCell& cell : index.grid_slot) {
      if (cell.head >= 0) grown[find_grid_slot(grown, cell.key)] = cell;
    }
    index.grid_slot.swap(grown);
  }
  GroupGridCell& cell = index.grid_slot[find_grid_slot(index.grid_slot, key)];
  if (cell.head == -1) {
    cell.key = key;
    ++index.grid_slots_used;
  }
  index.grid_entry.push_back({g_id, cell.head});
  cell.head = static_cast<int>(index.grid_entry.size()) - 1;
}

// Enters group g_id in the grid cells of its box that it is not in yet (or makes it loose).
void grid_group(NodeIndex& index, int g_id) {
  NodeGroup& g = index.group[g_id];
  long long lo[3], hi[3];
  if (g.empty_box) return;
  if (!group_cells(index, g, lo, hi)) {
    if (std::find(index.loose_group.begin(), index.loose_group.end(), g_id) ==
        index.loose_group.end()) {
      index.loose_group.push_back(g_id);
    }
    g.gridded = false;
    return;
  }
  for (long long x = lo[0]; x <= hi[0]; ++x) {
    for (long long y = lo[1]; y <= hi[1]; ++y) {
      for (long long z = lo[2]; z <= hi[2]; ++z) {
        const bool known = g.gridded && x >= g.grid_lo[0] && x <= g.grid_hi[0] &&
                           y >= g.grid_lo[1] && y <= g.grid_hi[1] && z >= g.grid_lo[2] &&
                           z <= g.grid_hi[2];
        if (!known) add_to_grid_cell(index, grid_key(x, y, z), g_id);
      }
    }
  }
  std::copy_n(lo, 3, g.grid_lo);
  std::copy_n(hi, 3, g.grid_hi);
  g.gridded = true;
}

// Groups worth searching for the query box lo..hi, each once, ascending.
void candidate_groups(const NodeIndex& index, const double lo[3], const double hi[3],
                      std::vector<int>& out) {
  out.clear();
  index.group_seen.resize(index.group.size(), 0);
  if (++index.seen_stamp == 0) {
    std::fill(index.group_seen.begin(), index.group_seen.end(), 0);
    index.seen_stamp = 1;
  }
  auto take = [&](int g) {
    if (index.group_seen[g] == index.seen_stamp) return;
    index.group_seen[g] = index.seen_stamp;
    out.push_back(g);
  };
  for (int g : index.loose_group) take(g);
  long long clo[3], chi[3], count = 1;
  const bool grid = index.group_cell > 0.0;
  for (int c = 0; c < 3 && grid; ++c) {
    clo[c] = cell_of(lo[c], 1.0 / index.group_cell);
    chi[c] = cell_of(hi[c], 1.0 / index.group_cell);
    count = std::min(count * std::min(chi[c] - clo[c] + 1, 4097LL), 4097LL);
  }
  if (!grid || count > 4096) {
    // A query wider than the grid is cheaper to answer by every group's box.
    for (int g = 0; g < static_cast<int>(index.group.size()); ++g) take(g);
  } else {
    for (long long x = clo[0]; x <= chi[0]; ++x) {
      for (long long y = clo[1]; y <= chi[1]; ++y) {
        for (long long z = clo[2]; z <= chi[2]; ++z) {
          for (int e = grid_cell_head(index, grid_key(x, y, z)); e >= 0;
               e = index.grid_entry[e].next) {
            take(index.grid_entry[e].group);
          }
        }
      }
    }
  }
  std::sort(out.begin(), out.end());
}

// Adds node (0-based) of group g at xyz, growing the table when it is half full.
void link_node(NodeIndex& index, NodeGroup& g, int node, const double xyz[3]) {
  if (2 * (static_cast<size_t>(g.slots_used) + 1) > g.slot.size()) {
    rebuild_slots(index, g, std::max<size_t>(64, 2 * g.slot.size()));
  }
  index.node_hash[node] = hash_of_point(xyz, 1.0 / index.cell);
  link_hashed_node(index, g, node, index.node_hash[node]);
  extend_box(g, xyz);
}

void unlink_node(NodeIndex& index, NodeGroup& g, int node) {
  const int s = index.node_slot[node];
  if (s < 0) return;
  int* link = &g.slot[s].head;
  while (*link != node) link = &index.next_node[*link];
  *link = index.next_node[node];
  index.node_slot[node] = -1;
}

void grow_node_arrays(NodeIndex& index, size_t count, int group) {
  index.next_node.resize(count, -1);
  index.node_slot.resize(count, -1);
  index.node_group.resize(count, group);
  index.node_hash.resize(count, 0);
}

// Half width of the query box around x: the tolerance with room for the rounding of x - tol.
double query_margin(const NodeIndex& index, double x) {
  return 1.5 * index.tol + 4.0 * DBL_EPSILON * std::fabs(x);
}

// Query box of a local node at x (lo in b[0..2], hi in b[3..5]); false for a non-finite node.
bool query_box(const NodeIndex& index, const double* x, double b[6]) {
  if (!finite3(x)) return false;
  for (int c = 0; c < 3; ++c) {
    const double margin = query_margin(index, x[c]);
    b[c] = x[c] - margin;
    b[3 + c] = x[c] + margin;
  }
  return true;
}

// Appends the pairs of local node q (at x, query box qlo..qhi) with the nodes of group g.
void match_in_group(const NodeIndex& index, const NodeGroup& g, const double* model_xyz,
                    const double* x, const double* qlo, const double* qhi, int q,
                    std::vector<NodeMatch>& pairs) {
  for (int c = 0; c < 3; ++c) {
    if (qhi[c] < g.lo[c] || qlo[c] > g.hi[c]) return;
  }
  const double inv_cell = 1.0 / index.cell;
  long long lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = cell_of(qlo[c], inv_cell);
    hi[c] = cell_of(qhi[c], inv_cell);
  }
  long long key[3];
  for (key[0] = lo[0]; key[0] <= hi[0]; ++key[0]) {
    for (key[1] = lo[1]; key[1] <= hi[1]; ++key[1]) {
      for (key[2] = lo[2]; key[2] <= hi[2]; ++key[2]) {
        const size_t s = find_slot(g, hash_cell(key));
        for (int p = g.slot[s].head; p >= 0; p = index.next_node[p]) {
          const double* y = &model_xyz[3 * static_cast<size_t>(p)];
          if (std::fabs(y[0] - x[0]) + std::fabs(y[1] - x[1]) + std::fabs(y[2] - x[2]) <
              index.tol) {
            pairs.push_back({p + 1, q + 1});
          }
        }
      }
    }
  }
}

}  // namespace

void clear_node_index(NodeIndex& index, double tol) {
  index.tol = tol;
  index.cell = 10.0 * tol;
  index.group.clear();
  index.group_cell = 0.0;
  index.grid_slot.clear();
  index.grid_slots_used = 0;
  index.grid_entry.clear();
  index.loose_group.clear();
  index.group_seen.clear();
  index.seen_stamp = 0;
  index.next_node.clear();
  index.node_slot.clear();
  index.node_group.clear();
  index.node_hash.clear();
}

void set_group_cell(NodeIndex& index, double width) {
  if (width > 0.0 && std::isfinite(width)) index.group_cell = width;
}

void reserve_node_index(NodeIndex& index, long long node_count) {
  const size_t wanted = static_cast<size_t>(std::clamp(node_count, 0LL, 1LL << 26));
  index.next_node.reserve(wanted);
  index.node_slot.reserve(wanted);
  index.node_group.reserve(wanted);
  index.node_hash.reserve(wanted);
}

void insert_node_group(NodeIndex& index, int first, int count, const double* xyz) {
  const int g_id = static_cast<int>(index.group.size());
  index.group.emplace_back();
  NodeGroup& g = index.group.back();
  g.first = first - 1;
  g.end = g.first + count;
  grow_node_arrays(index, g.end, g_id);
  // Sized for the part itself: a model of many small parts keeps its tables compact.
  size_t capacity = 4;
  while (capacity < 2 * static_cast<size_t>(count)) capacity *= 2;
  g.slot.assign(capacity, NodeCell{0, -2});
  const double inv_cell = 1.0 / index.cell;
  // A table beyond the processor cache is filled region by region (a counting sort of the
  // nodes by the 2 KB stretch of slots their hash starts in), walking it once end to end.
  const bool by_region = capacity >= (1u << 18);
  const int region_shift = 8;
  std::vector<int> region_start(by_region ? (capacity >> region_shift) + 1 : 0, 0);
  for (int k = 0; k < count; ++k) {
    const double* p = &xyz[3 * static_cast<size_t>(k)];
    if (!finite3(p)) continue;
    const std::uint64_t hash = hash_of_point(p, inv_cell);
    extend_box(g, p);
    index.node_hash[g.first + k] = hash;
    if (by_region) {
      index.node_slot[g.first + k] = -3;  // hashed, not yet linked
      ++region_start[((hash & (capacity - 1)) >> region_shift) + 1];
    } else {
      link_hashed_node(index, g, g.first + k, hash);
    }
  }
  if (by_region) {
    for (size_t r = 1; r < region_start.size(); ++r) region_start[r] += region_start[r - 1];
    // The sorted list carries each hash with its node, so that linking reads it in order
    // instead of fetching it from a random place of the per-node array.
    struct HashedNode {
      std::uint64_t hash;
      int node;
    };
    std::vector<HashedNode> order(region_start.back());
    for (int k = 0; k < count; ++k) {
      const int node = g.first + k;
      if (index.node_slot[node] != -3) continue;
      const std::uint64_t hash = index.node_hash[node];
      order[region_start[(hash & (capacity - 1)) >> region_shift]++] = {hash, node};
    }
    for (const HashedNode& h : order) link_hashed_node(index, g, h.node, h.hash);
  }
  if (index.group_cell <= 0.0 && !g.empty_box) {
    double extent = 0.0;
    for (int c = 0; c < 3; ++c) extent = std::max(extent, g.hi[c] - g.lo[c]);
    index.group_cell = std::max(extent, 100.0 * index.cell);
  }
  grid_group(index, g_id);
}

void insert_node(NodeIndex& index, int node, const double xyz[3]) {
  // Nodes added one by one form a loose group: its box grows with every node.
  if (index.group.empty() || index.group.back().gridded) {
    index.group.emplace_back();
    index.group.back().first = node - 1;
    index.group.back().end = node - 1;
    index.loose_group.push_back(static_cast<int>(index.group.size()) - 1);
  }
  const int g_id = static_cast<int>(index.group.size()) - 1;
  NodeGroup& g = index.group.back();
  const size_t n = static_cast<size_t>(node);
  if (index.next_node.size() < n) grow_node_arrays(index, n, g_id);
  g.end = std::max(g.end, node);
  if (finite3(xyz)) link_node(index, g, node - 1, xyz);
}

void move_node(NodeIndex& index, int node, const double old_xyz[3], const double new_xyz[3]) {
  const int g_id = index.node_group[node - 1];
  NodeGroup& g = index.group[g_id];
  const bool was = finite3(old_xyz), is = finite3(new_xyz);
  const bool grew = is && extend_box(g, new_xyz);
  if (!was || !is ||
      hash_of_point(old_xyz, 1.0 / index.cell) != hash_of_point(new_xyz, 1.0 / index.cell) ||
      index.node_slot[node - 1] < 0) {
    unlink_node(index, g, node - 1);
    if (is) link_node(index, g, node - 1, new_xyz);
  }
  if (grew && g.gridded) grid_group(index, g_id);
}

void find_node_matches(const NodeIndex& index, const double* model_xyz, const double* local_xyz,
                       int local_num, std::vector<NodeMatch>& pairs) {
  pairs.clear();
  // The union of the local nodes' query boxes picks the groups worth searching. Each node's
  // own box is recomputed per group rather than stored: a large part would otherwise fill and
  // fault in 48 bytes per node that are read once.
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int q = 0; q < local_num; ++q) {
    double b[6];
    if (!query_box(index, &local_xyz[3 * static_cast<size_t>(q)], b)) continue;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], b[c]);
      hi[c] = std::max(hi[c], b[3 + c]);
    }
  }
  // No finite local node (or none at all): nothing can match, and the empty box has no cells.
  if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return;
  std::vector<int> candidates;
  candidate_groups(index, lo, hi, candidates);
  for (int g_id : candidates) {
    const NodeGroup& g = index.group[g_id];
    if (g.empty_box || g.slots_used == 0) continue;
    bool touches = true;
    for (int c = 0; c < 3; ++c) touches = touches && lo[c] <= g.hi[c] && hi[c] >= g.lo[c];
    if (!touches) continue;
    for (int q = 0; q < local_num; ++q) {
      const double* x = &local_xyz[3 * static_cast<size_t>(q)];
      double b[6];
      if (query_box(index, x, b)) match_in_group(index, g, model_xyz, x, b, b + 3, q, pairs);
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const NodeMatch& a, const NodeMatch& b) {
    return a.p != b.p ? a.p < b.p : a.q < b.q;
  });
}

int renumber_local_nodes(const std::vector<NodeMatch>& pairs, int local_num, int point_num,
                         std::vector<int>& new_number) {
  new_number.assign(local_num, 0);
  for (const NodeMatch& m : pairs) {
    int& n = new_number[m.q - 1];
    if (n == 0 || m.p < n) n = m.p;
  }
  int matched = 0;
  for (int q = 0; q < local_num; ++q) {
    if (new_number[q] > 0) {
      ++matched;
    } else {
      new_number[q] = point_num + (q + 1) - matched;
    }
  }
  return matched;
}

}  // namespace quarzel
