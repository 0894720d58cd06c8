#include "model/node_join.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace quarzel {

namespace {

// Cell coordinate of a value; values beyond the key range share the outermost cells (the exact
// distance test still decides).
long long cell_of(double v, double cell) {
  const double c = std::floor(v / cell);
  const double limit = 4.0e18;
  return static_cast<long long>(std::clamp(c, -limit, limit));
}

std::uint64_t hash_cell(const long long key[3]) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  for (int c = 0; c < 3; ++c) {
    h ^= static_cast<std::uint64_t>(key[c]) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
  }
  return h;
}

bool finite3(const double xyz[3]) {
  return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

// Slot of cell key, or the empty slot where it would go.
size_t find_slot(const NodeIndex& index, const long long key[3]) {
  const size_t mask = index.slot_head.size() - 1;
  size_t s = hash_cell(key) & mask;
  while (index.slot_head[s] != -2) {
    const long long* k = &index.slot_key[3 * s];
    if (k[0] == key[0] && k[1] == key[1] && k[2] == key[2]) return s;
    s = (s + 1) & mask;
  }
  return s;
}

void grow_slots(NodeIndex& index) {
  std::vector<long long> old_key;
  std::vector<int> old_head;
  old_key.swap(index.slot_key);
  old_head.swap(index.slot_head);
  const size_t capacity = std::max<size_t>(1024, old_head.size() * 2);
  index.slot_key.assign(3 * capacity, 0);
  index.slot_head.assign(capacity, -2);
  for (size_t s = 0; s < old_head.size(); ++s) {
    if (old_head[s] == -2) continue;
    const size_t t = find_slot(index, &old_key[3 * s]);
    std::copy_n(&old_key[3 * s], 3, &index.slot_key[3 * t]);
    index.slot_head[t] = old_head[s];
    for (int n = old_head[s]; n >= 0; n = index.next_node[n]) index.node_slot[n] = static_cast<int>(t);
  }
}

// Adds node (0-based) to the cell of xyz, at the head of its list.
void link_node(NodeIndex& index, int node, const double xyz[3]) {
  if (2 * (index.slots_used + 1) > static_cast<int>(index.slot_head.size())) grow_slots(index);
  const long long key[3] = {cell_of(xyz[0], index.cell), cell_of(xyz[1], index.cell),
                            cell_of(xyz[2], index.cell)};
  const size_t s = find_slot(index, key);
  if (index.slot_head[s] == -2) {
    std::copy_n(key, 3, &index.slot_key[3 * s]);
    index.slot_head[s] = -1;
    ++index.slots_used;
  }
  index.next_node[node] = index.slot_head[s];
  index.slot_head[s] = node;
  index.node_slot[node] = static_cast<int>(s);
}

void unlink_node(NodeIndex& index, int node) {
  const int s = index.node_slot[node];
  if (s < 0) return;
  int* link = &index.slot_head[s];
  while (*link != node) link = &index.next_node[*link];
  *link = index.next_node[node];
  index.node_slot[node] = -1;
}

}  // namespace

void clear_node_index(NodeIndex& index, double tol) {
  index.tol = tol;
  index.cell = 10.0 * tol;
  index.slot_key.clear();
  index.slot_head.clear();
  index.next_node.clear();
  index.node_slot.clear();
  index.slots_used = 0;
}

void insert_node(NodeIndex& index, int node, const double xyz[3]) {
  const size_t n = static_cast<size_t>(node);
  if (index.next_node.size() < n) {
    index.next_node.resize(n, -1);
    index.node_slot.resize(n, -1);
  }
  if (finite3(xyz)) link_node(index, node - 1, xyz);
}

void move_node(NodeIndex& index, int node, const double old_xyz[3], const double new_xyz[3]) {
  const bool was = finite3(old_xyz), is = finite3(new_xyz);
  if (was && is) {
    bool same = true;
    for (int c = 0; c < 3; ++c) same = same && cell_of(old_xyz[c], index.cell) == cell_of(new_xyz[c], index.cell);
    if (same) return;
  }
  unlink_node(index, node - 1);
  if (is) link_node(index, node - 1, new_xyz);
}

void find_node_matches(const NodeIndex& index, const double* model_xyz, const double* local_xyz,
                       int local_num, std::vector<NodeMatch>& pairs) {
  pairs.clear();
  if (index.slots_used == 0) return;
  for (int q = 0; q < local_num; ++q) {
    const double* x = &local_xyz[3 * q];
    if (!finite3(x)) continue;
    long long lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      // The box is widened by a few units in the last place so that rounding of x - tol
      // cannot leave out a cell holding a node within tol.
      const double margin = 1.5 * index.tol + 4.0 * DBL_EPSILON * std::fabs(x[c]);
      lo[c] = cell_of(x[c] - margin, index.cell);
      hi[c] = cell_of(x[c] + margin, index.cell);
    }
    long long key[3];
    for (key[0] = lo[0]; key[0] <= hi[0]; ++key[0]) {
      for (key[1] = lo[1]; key[1] <= hi[1]; ++key[1]) {
        for (key[2] = lo[2]; key[2] <= hi[2]; ++key[2]) {
          const size_t s = find_slot(index, key);
          for (int p = index.slot_head[s]; p >= 0; p = index.next_node[p]) {
            const double* y = &model_xyz[3 * static_cast<size_t>(p)];
            if (std::fabs(y[0] - x[0]) + std::fabs(y[1] - x[1]) + std::fabs(y[2] - x[2]) < index.tol) {
              pairs.push_back({p + 1, q + 1});
            }
          }
        }
      }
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
