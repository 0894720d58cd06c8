/*
 * Builds the sparsity pattern of the stiffness and mass matrices from the element connectivity and
 * strips fixed DOFs from it. count_KM_entries gives lengths and starts, make_KM_index fills the
 * columns once the caller has sized them, and find_diag_index relies on their order for its binary
 * search. eliminate_fix_index moves entries without updating diag_pos, so diagonal positions found
 * before it no longer hold. The connectivity must not change between counting and filling.
 */
#include "solver/compressed_rows.h"

#include <algorithm>
#include <cstdio>

#include "model/model_store.h"

namespace quarzel {

// Counts, sums, fills, then closes gaps. The 1-based node numbers put the count of node n in slot
// n + 1, so the running sum yields start positions directly.
NodeElementIndex make_node_element_index(int nodes_per_element) {
  NodeElementIndex index;
  index.node_first.assign(point_num + 1, 0);
  for (int e = 0; e < element_num; e++)
    for (int j = 0; j < nodes_per_element; j++)
      index.node_first[ele_node[e * nodes_per_element + j]]++;
  for (int n = 0; n < point_num; n++) index.node_first[n + 1] += index.node_first[n];
  index.element_of.assign(index.node_first[point_num], 0);
  std::vector<int> fill(index.node_first.begin(), index.node_first.end() - 1);
  for (int e = 0; e < element_num; e++)
    for (int j = 0; j < nodes_per_element; j++) {
      // Elements come in ascending order, so a repeat can match only the entry written last for
      // the node. A facet held as a hexahedron lists its first node six times: six slots are
      // counted, one is filled.
      int n = ele_node[e * nodes_per_element + j] - 1;
      // An element listing a node twice is entered once.
      if (fill[n] > index.node_first[n] && index.element_of[fill[n] - 1] == e) continue;
      index.element_of[fill[n]++] = e;
    }
  // Close the gaps left by repeated nodes so that node_first stays a plain prefix sum.
  int out = 0;
  for (int n = 0; n < point_num; n++) {
    // begin is read before node_first[n] is overwritten, and out never passes begin, so the copy
    // towards the front destroys nothing unread.
    int begin = index.node_first[n];
    index.node_first[n] = out;
    for (int k = begin; k < fill[n]; k++) index.element_of[out++] = index.element_of[k];
  }
  index.node_first[point_num] = out;
  index.element_of.resize(out);
  return index;
}

namespace {

// Nodes sharing an element with n, n first, then in the order the elements list them
// (ascending elements); `mark` holds for every node the last n whose list contains it.
void neighbour_nodes(int n, const NodeElementIndex& index, int nodes_per_element,
                     std::vector<int>& mark, std::vector<int>& list) {
  // mark needs no reset between calls as long as its entries start at -1 and each n comes up once.
  list.clear();
  list.push_back(n);
  mark[n] = n;
  for (int k = index.node_first[n]; k < index.node_first[n + 1]; k++) {
    const int* nodes = &ele_node[index.element_of[k] * nodes_per_element];
    for (int j = 0; j < nodes_per_element; j++) {
      int m = nodes[j] - 1;
      if (mark[m] == n) continue;
      mark[m] = n;
      list.push_back(m);
    }
  }
}

}  // namespace

int count_KM_entries(std::vector<int>& row_len, std::vector<int>& row_start,
                     int nodes_per_element) {
  NodeElementIndex index = make_node_element_index(nodes_per_element);
  int max_overlap = 0;
  for (int n = 0; n < point_num; n++)
    max_overlap = std::max(max_overlap, index.node_first[n + 1] - index.node_first[n]);
  std::printf("  max_overlap_num=%d\n", max_overlap);

  row_len.assign(3 * point_num, 0);
  row_start.assign(3 * point_num, 0);
  std::vector<int> mark(point_num, -1), list;
  for (int n = 0; n < point_num; n++) {
    std::printf("  %d/%d\r", n, point_num);
    neighbour_nodes(n, index, nodes_per_element, mark, list);
    // A model of one hexahedron has 8 nodes in each list: 24 rows of 24 entries, 576 in total.
    for (int c = 0; c < 3; c++) row_len[3 * n + c] = 3 * static_cast<int>(list.size());
  }
  std::printf("\n");
  int total = 0;
  for (int r = 0; r < 3 * point_num; r++) {
    row_start[r] = total;
    total += row_len[r];
  }
  std::printf("  [K],[M] element num=%d\n", total);
  return total;
}

void make_KM_index(const std::vector<int>& row_len, const std::vector<int>& row_start,
                   std::vector<int>& cols, int nodes_per_element) {
  NodeElementIndex index = make_node_element_index(nodes_per_element);
  std::vector<int> mark(point_num, -1), list;
  for (int n = 0; n < point_num; n++) {
    std::printf("  %d/%d:%d,%d\r", n, point_num, row_len[3 * n], row_start[3 * n]);
    neighbour_nodes(n, index, nodes_per_element, mark, list);
    // Sorted nodes give ascending columns, three per node: node 4 fills 12, 13 and 14.
    std::sort(list.begin(), list.end());
    for (int c = 0; c < 3; c++) {
      int* row = &cols[row_start[3 * n + c]];
      for (size_t j = 0; j < list.size(); j++)
        for (int d = 0; d < 3; d++) row[3 * j + d] = 3 * list[j] + d;
    }
  }
  std::printf("\n");
  std::printf("  [K],[M] index\n");
}

void find_diag_index(std::vector<int>& diag_pos, const std::vector<int>& row_len,
                     const std::vector<int>& row_start, const std::vector<int>& cols, int rows) {
  if (static_cast<int>(diag_pos.size()) < rows) diag_pos.resize(rows);
  for (int r = 0; r < rows; r++) {
    const int* begin = &cols[0] + row_start[r];
    const int* end = begin + row_len[r];
    const int* hit = std::lower_bound(begin, end, r);
    // -1 marks a row that stores no diagonal entry.
    diag_pos[r] = (hit != end && *hit == r) ? row_start[r] + static_cast<int>(hit - begin) : -1;
  }
}

// With dof_map 0, -1, 1 and three full rows, rows 0 and 2 keep columns 0 and 1: entry_num falls
// from 9 to 4, row_len becomes 2, 2, 0 and row_start 0, 2, 0. Free indices must rise with the DOF
// number, since new_row counts up and the columns are not sorted again.
void eliminate_fix_index(int& entry_num, std::vector<int>& row_len, std::vector<int>& row_start,
                         std::vector<int>& cols, std::vector<double>& K, std::vector<double>& M,
                         const std::vector<int>& dof_map) {
  const int old_rows = static_cast<int>(dof_map.size());
  const bool with_mass = !M.empty();
  // Rows are compacted in ascending order, so every entry moves to a position at or before
  // its old one and the arrays can be rewritten in place.
  int out = 0, new_row = 0;
  for (int r = 0; r < old_rows; r++) {
    if (dof_map[r] < 0) continue;
    const int start = out, begin = row_start[r], end = row_start[r] + row_len[r];
    for (int k = begin; k < end; k++) {
      int c = dof_map[cols[k]];
      if (c < 0) continue;
      cols[out] = c;
      K[out] = K[k];
      if (with_mass) M[out] = M[k];
      out++;
    }
    row_start[new_row] = start;
    row_len[new_row] = out - start;
    new_row++;
  }
  // The arrays keep their size; the freed tail is cleared and entry_num tells how much is in use.
  std::fill(cols.begin() + out, cols.begin() + entry_num, 0);
  std::fill(K.begin() + out, K.begin() + entry_num, 0.0);
  if (with_mass) std::fill(M.begin() + out, M.begin() + entry_num, 0.0);
  std::fill(row_len.begin() + new_row, row_len.end(), 0);
  std::fill(row_start.begin() + new_row, row_start.end(), 0);
  entry_num = out;
}

}  // namespace quarzel
