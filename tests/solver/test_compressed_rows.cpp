/*
 * Builds small hexahedron and tetrahedron meshes in the model globals and checks the compressed
 * row index that the solver derives from them. A mesh builder fills the globals first, then
 * build_rows runs the count, the column fill and the diagonal search in that order, since each
 * step uses the arrays of the one before. The tests compare the outcome with rows found by brute
 * force from the element lists, and with totals read from the captured console text. The last test
 * removes the rows and columns of fixed nodes and follows each surviving value to its new place.
 * The mesh lives in globals, so every test builds its own before it calls build_rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <string>

#include "model/model_store.h"
#include "solver/compressed_rows.h"

namespace {

using namespace quarzel;

// nx x ny x nz hexahedra on a grid whose node numbers are shuffled (so that neighbour lists are
// not simply runs of consecutive numbers).
void hexa_grid(int nx, int ny, int nz, unsigned seed) {
  const int px = nx + 1, py = ny + 1, pz = nz + 1;
  point_num = px * py * pz;
  element_num = nx * ny * nz;
  element_type = ElementType::hexa8;
  std::vector<int> number(point_num);
  std::iota(number.begin(), number.end(), 0);
  std::mt19937 gen(seed);
  // Seed 0 keeps the natural numbering, x fastest, then y, then z.
  if (seed != 0) std::shuffle(number.begin(), number.end(), gen);
  node_xyz.assign(3 * point_num, 0.0);
  // Gives the 0-based number of a grid position; ele_node stores it plus one, so readers of
  // ele_node subtract one again.
  auto id = [&](int i, int j, int k) { return number[(k * py + j) * px + i]; };
  for (int k = 0; k < pz; k++)
    for (int j = 0; j < py; j++)
      for (int i = 0; i < px; i++) {
        node_xyz[3 * id(i, j, k)] = i;
        node_xyz[3 * id(i, j, k) + 1] = j;
        node_xyz[3 * id(i, j, k) + 2] = k;
      }
  ele_node.clear();
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) {
        // The order of these corners is repeated as a lookup in tetra_grid: (0,0,0) is local node
        // 1 and (1,1,1) is local node 7. A change here needs the same change there.
        const int corner[8][3] = {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1},
                                  {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
        for (auto& c : corner) ele_node.push_back(id(i + c[0], j + c[1], k + c[2]) + 1);
      }
}

// The row definition read literally: for node n, every node of every element containing n.
std::vector<int> reference_columns(int n, int npe) {
  // Starting from n itself gives a node outside all elements its own three columns.
  std::vector<int> nodes{n};
  for (int e = 0; e < element_num; e++) {
    bool has = false;
    for (int j = 0; j < npe; j++) has |= ele_node[e * npe + j] - 1 == n;
    if (!has) continue;
    for (int j = 0; j < npe; j++) {
      int m = ele_node[e * npe + j] - 1;
      if (std::find(nodes.begin(), nodes.end(), m) == nodes.end()) nodes.push_back(m);
    }
  }
  // Nodes were collected in element order. Once they are sorted, expanding each node m to 3m,
  // 3m+1, 3m+2 keeps the columns ascending.
  std::sort(nodes.begin(), nodes.end());
  std::vector<int> cols;
  for (int m : nodes)
    for (int d = 0; d < 3; d++) cols.push_back(3 * m + d);
  return cols;
}

// The grid's cells cut into six tetrahedra each (4 nodes, same node numbers).
void tetra_grid(int nx, int ny, int nz, unsigned seed) {
  hexa_grid(nx, ny, nz, seed);
  // A copy, because ele_node is cleared and refilled while the cells are still being read.
  std::vector<int> hexa = ele_node;
  ele_node.clear();
  // Local hexahedron nodes of the cell corners (i, j, k) -> index into the hexahedron.
  const int corner_of[2][2][2] = {{{1, 0}, {2, 3}}, {{5, 4}, {6, 7}}};
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int e = 0; e < element_num; e++)
    for (auto& p : perms) {
      // Each permutation is an order of axes in which to walk from (0,0,0) to (1,1,1), and the
      // four corners passed form one tetrahedron. For {0, 2, 1} these are (0,0,0), (1,0,0),
      // (1,0,1), (1,1,1), which are local nodes 1, 5, 4, 7.
      int step[3] = {0, 0, 0};
      ele_node.push_back(hexa[8 * e + corner_of[0][0][0]]);
      for (int s = 0; s < 3; s++) {
        step[p[s]] = 1;
        ele_node.push_back(hexa[8 * e + corner_of[step[0]][step[1]][step[2]]]);
      }
    }
  // Updated only after the loop, whose bound is the number of cells.
  element_num *= 6;
  element_type = ElementType::tetra4;
}

struct Rows {
  CompressedRows rows;
  int entries = 0;
  std::string log;
};

Rows build_rows(int npe = 8) {
  Rows r;
  testing::internal::CaptureStdout();
  r.entries = count_KM_entries(r.rows.row_len, r.rows.row_start, npe);
  // The count must come first, as it gives the size of cols. No real column is -1, so a slot left
  // unfilled shows up as a mismatch.
  r.rows.cols.assign(r.entries, -1);
  make_KM_index(r.rows.row_len, r.rows.row_start, r.rows.cols, npe);
  find_diag_index(r.rows.diag_pos, r.rows.row_len, r.rows.row_start, r.rows.cols, 3 * point_num);
  r.log = testing::internal::GetCapturedStdout();
  return r;
}

struct GridCase {
  int nx, ny, nz;
  unsigned seed;
  // A negative value means that no total is given by hand, and only the brute-force total is
  // checked.
  int entries;  // expected total
  // The largest number of elements that meet at one node, as printed in the log: 2 for two cells
  // sharing a face, 8 around an interior node.
  int max_overlap;
};

// Parameters show as text in test listings and failure messages, never as raw bytes.
void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.nx << "x" << c.ny << "x" << c.nz << " seed " << c.seed;
}

class CompressedRowsGrid : public testing::TestWithParam<GridCase> {};

TEST_P(CompressedRowsGrid, RowsHoldEveryNeighbourDofAscending) {
  const GridCase& c = GetParam();
  hexa_grid(c.nx, c.ny, c.nz, c.seed);
  Rows r = build_rows();
  int total = 0;
  for (int n = 0; n < point_num; n++) total += 3 * static_cast<int>(reference_columns(n, 8).size());
  if (c.entries >= 0) {
    EXPECT_EQ(total, c.entries);
  }
  EXPECT_EQ(r.entries, total);
  EXPECT_NE(r.log.find("  [K],[M] element num=" + std::to_string(total) + "\n"), std::string::npos);
  EXPECT_NE(r.log.find("  max_overlap_num=" + std::to_string(c.max_overlap) + "\n"),
            std::string::npos);
  for (int n = 0; n < point_num; n++) {
    std::vector<int> expected = reference_columns(n, 8);
    for (int d = 0; d < 3; d++) {
      const int row = 3 * n + d;
      ASSERT_EQ(r.rows.row_len[row], static_cast<int>(expected.size()));
      std::vector<int> got(r.rows.cols.begin() + r.rows.row_start[row],
                           r.rows.cols.begin() + r.rows.row_start[row] + r.rows.row_len[row]);
      ASSERT_EQ(got, expected) << "row " << row;
      // diag_pos is a position in the whole cols array, not an offset within the row.
      ASSERT_EQ(r.rows.cols[r.rows.diag_pos[row]], row);
    }
  }
}

// One hexahedron: 24 rows of 24. Two sharing a face: the 4 shared nodes see 12 nodes (36 columns).
INSTANTIATE_TEST_SUITE_P(Meshes, CompressedRowsGrid,
                         testing::Values(GridCase{1, 1, 1, 0, 576, 1},
                                         GridCase{2, 1, 1, 0, 8 * 3 * 24 + 4 * 3 * 36, 2},
                                         GridCase{3, 4, 2, 0, -1, 8}, GridCase{3, 3, 3, 99, -1, 8}),
                         [](const testing::TestParamInfo<GridCase>& test) {
                           const GridCase& c = test.param;
                           return "grid_" + std::to_string(c.nx) + "x" + std::to_string(c.ny) +
                                  "x" + std::to_string(c.nz) + "_seed_" + std::to_string(c.seed);
                         });

// Tetrahedra reach fewer neighbours than their cell: the rows follow the element lists exactly.
TEST(CompressedRowsTetra, RowsFollowTheTetrahedra) {
  // This grid has interior nodes, each touching eight cells. In two of them the node ends the cell
  // diagonal and belongs to all 6 tetrahedra; in the other six it belongs to 2, so 2 * 6 + 6 * 2 =
  // 24 meet there.
  tetra_grid(3, 2, 2, 17);
  Rows r = build_rows(4);
  int total = 0;
  for (int n = 0; n < point_num; n++) {
    std::vector<int> expected = reference_columns(n, 4);
    total += 3 * static_cast<int>(expected.size());
    // Only the middle one of the node's three rows is compared here.
    const int row = 3 * n + 1;
    std::vector<int> got(r.rows.cols.begin() + r.rows.row_start[row],
                         r.rows.cols.begin() + r.rows.row_start[row] + r.rows.row_len[row]);
    ASSERT_EQ(got, expected) << "row " << row;
  }
  EXPECT_EQ(r.entries, total);
  // The cell diagonal node (0,0,0)-(1,1,1) is shared by all six tetrahedra of the cell.
  EXPECT_NE(r.log.find("  max_overlap_num=24\n"), std::string::npos) << r.log.substr(0, 200);
}

// Entries of the eliminated matrix are exactly the entries of kept rows and columns, renumbered.
TEST(CompressedRowsEliminate, FixedNodesVanishAndColumnsStayAscending) {
  hexa_grid(2, 2, 1, 5);
  Rows r = build_rows();
  const int rows_before = 3 * point_num;
  std::vector<int> dof_map(rows_before);
  std::vector<bool> fixed_node(point_num, false);
  for (int n : {0, 4, 7, 11}) fixed_node[n] = true;
  int next = 0;
  // Kept DOFs are numbered consecutively and fixed ones get -1. With nodes 0 and 4 fixed, DOF 3
  // becomes 0 and DOF 15 becomes 9; next ends at 54 - 12 = 42, the number of kept rows.
  for (int d = 0; d < rows_before; d++) dof_map[d] = fixed_node[d / 3] ? -1 : next++;
  // Values encode their (row, column) so that every moved entry can be checked.
  std::vector<double> K(r.entries), M(r.entries);
  std::vector<std::vector<double>> dense(rows_before, std::vector<double>(rows_before, 0.0));
  for (int row = 0; row < rows_before; row++)
    for (int k = r.rows.row_start[row]; k < r.rows.row_start[row] + r.rows.row_len[row]; k++) {
      // Row 16, column 5 gives 16005. The 54 columns stay below 1000, so the remainder modulo 1000
      // recovers the old column. M holds the negative, so a mix-up of the two arrays would show.
      K[k] = 1000.0 * row + r.rows.cols[k];
      M[k] = -K[k];
    }
  // The elimination rewrites these arrays in place, so the expected rows have to come from copies
  // of the old ones.
  const std::vector<int> old_cols = r.rows.cols, old_start = r.rows.row_start,
                         old_len = r.rows.row_len;
  int entries = r.entries;
  eliminate_fix_index(entries, r.rows.row_len, r.rows.row_start, r.rows.cols, K, M, dof_map);
  int expected_entries = 0;
  for (int row = 0; row < rows_before; row++) {
    if (dof_map[row] < 0) continue;
    std::vector<double> kept;
    for (int k = old_start[row]; k < old_start[row] + old_len[row]; k++)
      if (dof_map[old_cols[k]] >= 0) kept.push_back(1000.0 * row + old_cols[k]);
    const int i = dof_map[row];
    ASSERT_EQ(r.rows.row_len[i], static_cast<int>(kept.size()));
    // Kept rows are packed without gaps: each starts at the sum of the kept lengths before it.
    ASSERT_EQ(r.rows.row_start[i], expected_entries);
    for (size_t j = 0; j < kept.size(); j++) {
      const int k = r.rows.row_start[i] + static_cast<int>(j);
      EXPECT_EQ(K[k], kept[j]);
      EXPECT_EQ(M[k], -kept[j]);
      if (j > 0) {
        EXPECT_LT(r.rows.cols[k - 1], r.rows.cols[k]);
      }
      // The old column decoded from the moved value must map to the new column stored beside it,
      // which ties values and indices together.
      EXPECT_EQ(dof_map[static_cast<int>(K[k]) % 1000], r.rows.cols[k]);
    }
    expected_entries += static_cast<int>(kept.size());
  }
  EXPECT_EQ(entries, expected_entries);
  // The slot just past the last kept value must read zero, and the row just past the last kept row
  // must be empty.
  EXPECT_EQ(K[entries], 0.0);
  EXPECT_EQ(r.rows.row_len[next], 0);
}

}  // namespace
