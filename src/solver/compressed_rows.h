// Compressed rows of the global stiffness and mass matrices: one ascending column list per row,
// both triangles stored, built from the element connectivity of the model store.
#pragma once

#include <vector>

namespace quarzel {

// Row layout shared by K_sparse and M_sparse (the values live in separate arrays of the
// same entry count, so that the mass can be freed while the stiffness is still needed).
struct CompressedRows {
  std::vector<int> row_len;    // stored entries of row r
  std::vector<int> row_start;  // position of the first entry of row r (running sum of row_len)
  std::vector<int> cols;       // column of entry k, strictly ascending within a row
  std::vector<int> diag_pos;   // position of the diagonal entry of row r
};

// For every node n, the elements containing n in ascending element order: element_of[node_first[n]
// ... node_first[n+1]-1]. Built in one pass over the connectivity (ele_node, 1-based).
struct NodeElementIndex {
  std::vector<int> node_first;  // point_num + 1
  std::vector<int> element_of;
};
NodeElementIndex make_node_element_index(int nodes_per_element);

// Row lengths of the 3 * point_num rows: the row of DOF 3n + c holds the three DOFs of every node
// sharing an element with n (n included). Prints "  max_overlap_num=%d\n" and the entry count;
// returns the entry count.
int count_KM_entries(std::vector<int>& row_len, std::vector<int>& row_start, int nodes_per_element);

// Fills cols (sized by the caller to the entry count) with the sorted neighbour DOFs of every row.
void make_KM_index(const std::vector<int>& row_len, const std::vector<int>& row_start,
                   std::vector<int>& cols, int nodes_per_element);

// diag_pos[r] = position of column r in row r, for the first `rows` rows.
void find_diag_index(std::vector<int>& diag_pos, const std::vector<int>& row_len,
                     const std::vector<int>& row_start, const std::vector<int>& cols, int rows);

// Removes the rows and columns of fixed DOFs (dof_map -1) in place and renumbers the columns to
// free indices; entry_num becomes the new entry count. M may be empty (stiffness only).
void eliminate_fix_index(int& entry_num, std::vector<int>& row_len, std::vector<int>& row_start,
                         std::vector<int>& cols, std::vector<double>& K, std::vector<double>& M,
                         const std::vector<int>& dof_map);

}  // namespace quarzel
