// Condensation onto the rigid masters against a literal transcription of the products
// KR1 = Tᵀ K and KR = KR1 T (every pair of rows visited, sums in ascending old equation): the
// same entries in the same order with the same bits, and the same load, numbering and masters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fem/rigid_condensation.h"
#include "fem/rigid_nodes.h"
#include "fem_fixtures.h"
#include "rigid_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

using Row = std::vector<std::pair<int, double>>;

// Stiffness rows of the installed mesh restricted to the DOFs of free_list, renumbered.
struct FreeSystem {
  // free_list[i] is the mesh DOF (3 * node + axis) of equation i, in ascending order; cols holds
  // equation numbers, not mesh DOFs.
  std::vector<int> free_list, row_len, row_start, cols;
  std::vector<double> K;
  // Number of entries in use; cols and K are longer than this.
  int entries = 0;
};

// Support is given per node, so a node loses all three DOFs or none. The equations therefore come
// in x, y, z triples and i % 3 is the axis of equation i, which literal() relies on. Also sets the
// globals fn and fn_free, so it has to run before collect_rigid_nodes is called with fn.
FreeSystem assemble_free(const std::vector<char>& supported_node) {
  DmatTable D;
  make_Dmat(D);
  const CompressedRowsOfMesh r = rows_of_installed_mesh();
  std::vector<double> K(r.cols.size(), 0.0), M(r.cols.size(), 0.0);
  testing::internal::CaptureStdout();
  calculate_KM_sparse(r.row_len.data(), r.row_start.data(), r.cols.data(), K.data(), M.data(), D,
                      nodes_per_element());
  testing::internal::GetCapturedStdout();
  FreeSystem s;
  // Equation number of each mesh DOF, -1 for a supported one. With only node 0 supported, DOF 3
  // becomes equation 0.
  std::vector<int> map(3 * point_num, -1);
  for (int d = 0; d < 3 * point_num; d++)
    if (!supported_node[d / 3]) {
      map[d] = static_cast<int>(s.free_list.size());
      s.free_list.push_back(d);
    }
  for (int d : s.free_list) {
    s.row_start.push_back(static_cast<int>(s.cols.size()));
    // Columns of supported DOFs are dropped; the others keep their relative order, since the
    // renumbering is monotonic.
    for (int k = r.row_start[d]; k < r.row_start[d] + r.row_len[d]; k++)
      if (map[r.cols[k]] >= 0) {
        s.cols.push_back(map[r.cols[k]]);
        s.K.push_back(K[k]);
      }
    s.row_len.push_back(static_cast<int>(s.cols.size()) - s.row_start.back());
  }
  // Taken before the padding below, which would otherwise be counted as entries.
  s.entries = static_cast<int>(s.cols.size());
  // The arrays of the driver are longer than the entry count and the row count.
  s.cols.resize(s.entries + 7, 0);
  s.K.resize(s.entries + 7, 0.0);
  s.row_len.resize(3 * point_num, 0);
  s.row_start.resize(3 * point_num, 0);
  fn = static_cast<int>(s.free_list.size());
  fn_free = 3 * point_num;
  return s;
}

// Expected result of the condensation. Rows of KR hold (column, value) pairs with ascending
// columns, while F keeps the length of the old system. The first three values of rigid_index are
// the equations of the lower-numbered master, the last three those of the higher one.
struct Condensed {
  std::vector<Row> KR;
  std::vector<double> F;
  std::vector<int> free_list;
  int rigid_index[6];
  long long kr1_entries = 0;
};

// Σ a(i) b(i) over the common i of two rows ascending in i; false when none is common.
bool merged_sum(const Row& a, const Row& b, double& sum) {
  bool common = false;
  sum = 0.0;
  for (size_t p = 0, q = 0; p < a.size() && q < b.size();) {
    // Advances whichever row lags behind. For a = {(1, 2), (4, 3)} and b = {(1, 5), (3, 1), (4,
    // -1)} columns 1 and 4 meet, and the sum is 10 - 3 = 7.
    if (a[p].first < b[q].first) {
      p++;
    } else if (b[q].first < a[p].first) {
      q++;
    } else {
      sum += a[p].second * b[q].second;
      // Depends on the indices alone, so a sum that cancels to zero still becomes a stored entry.
      common = true;
      p++, q++;
    }
  }
  return common;
}

// The condensation read literally, quadratic in the equation count.
Condensed literal(const FreeSystem& s, const std::vector<int>& list, const double* X0) {
  Condensed out;
  const int n_old = static_cast<int>(s.free_list.size());
  std::vector<char> rigid(point_num, 0);
  for (int n : list) rigid[n] = 1;
  // The first two nodes of the list are the masters, whatever their order. The list must hold at
  // least two entries and these two must differ, or fewer than six master equations are found
  // below.
  const int m0 = std::min(list[0], list[1]), m1 = std::max(list[0], list[1]);
  std::vector<int> cnum(n_old, -1), masters;
  for (int i = 0; i < n_old; i++) {
    const int n = s.free_list[i] / 3;
    // Slave equations keep cnum = -1 and vanish from the numbering; masters stay in their place
    // among the other equations.
    if (rigid[n] && n != m0 && n != m1) continue;
    cnum[i] = static_cast<int>(out.free_list.size());
    out.free_list.push_back(s.free_list[i]);
    if (n == m0 || n == m1) masters.push_back(cnum[i]);
  }
  std::copy(masters.begin(), masters.end(), out.rigid_index);
  const int* ri = out.rigid_index;
  const int fn_r = static_cast<int>(out.free_list.size());
  std::vector<Row> T(n_old);
  for (int i = 0; i < n_old; i++) {
    const int n = s.free_list[i] / 3;
    // Lever arm from the reference point X0 to the node.
    const double rx = node_xyz[3 * n] - X0[0], ry = node_xyz[3 * n + 1] - X0[1],
                 rz = node_xyz[3 * n + 2] - X0[2];
    // A rigid node, master or slave, moves as u = U + R x r: U takes the equations of the first
    // master and R those of the second, which thus stand for rotations. For r = (0, 0.4, 0.3) the
    // x row is 1 * U_x + 0.3 * R_y - 0.4 * R_z. Each row is listed in ascending columns because ri
    // ascends.
    if (!rigid[n])
      T[i] = {{cnum[i], 1.0}};
    else if (i % 3 == 0)
      T[i] = {{ri[0], 1.0}, {ri[4], rz}, {ri[5], -ry}};
    else if (i % 3 == 1)
      T[i] = {{ri[1], 1.0}, {ri[3], -rz}, {ri[5], rx}};
    else
      T[i] = {{ri[2], 1.0}, {ri[3], ry}, {ri[4], -rx}};
  }
  std::vector<Row> Tt(fn_r), Krow(n_old);
  // Scanning i upwards for each column d leaves the rows of the transpose ascending in the old
  // equation, as merged_sum requires.
  for (int d = 0; d < fn_r; d++)
    for (int i = 0; i < n_old; i++)
      for (auto& e : T[i])
        if (e.first == d) Tt[d].push_back({i, e.second});
  for (int j = 0; j < n_old; j++)
    for (int k = s.row_start[j]; k < s.row_start[j] + s.row_len[j]; k++)
      Krow[j].push_back({s.cols[k], s.K[k]});
  std::vector<Row> KR1(fn_r);
  for (int c = 0; c < fn_r; c++) {
    // An equation outside the rigid set has a lone 1.0 here, so its stiffness row is copied.
    // Summing from 0.0 instead would turn a stored -0.0 into 0.0 and break the bit comparison.
    if (Tt[c].size() == 1 && Tt[c][0].second == 1.0) {
      KR1[c] = Krow[Tt[c][0].first];
    } else {
      for (int j = 0; j < n_old; j++) {
        double sum;
        // Row j of K stands in for column j, which relies on K being symmetric.
        if (merged_sum(Tt[c], Krow[j], sum)) KR1[c].push_back({j, sum});
      }
    }
    out.kr1_entries += KR1[c].size();
  }
  out.KR.resize(fn_r);
  for (int c = 0; c < fn_r; c++)
    for (int d = 0; d < fn_r; d++) {
      double sum;
      // The two rows cannot overlap when one starts after the other ends, so the merge is skipped
      // without changing the result. Reading front() and back() requires both rows to be nonempty.
      if (Tt[d].front().first > KR1[c].back().first) continue;
      if (merged_sum(KR1[c], Tt[d], sum)) out.KR[c].push_back({d, sum});
    }
  out.F.assign(n_old, 0.0);
  // The old load is discarded altogether and a single value is set; dir picks one of the six
  // master equations, 0 to 2 for a force and 3 to 5 for a moment.
  if (rigid_force_num > 0) out.F[ri[rigid_force[0].dir]] = rigid_force[0].value;
  return out;
}

void expect_same_bits(double a, double b, int row, int col) {
  // Comparing the bytes tells 0.0 from -0.0, which == would not.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
      << "row " << row << " col " << col << ": " << a << " vs " << b;
}

// The shift is added to the point of the first rigid element to give the reference point;
// force_dir, from 0 to 5, selects the loaded master equation.
struct CondensationCase {
  const char* name;
  Mesh mesh;
  std::vector<RigidElement> rigid;
  std::array<double, 3> shift;
  int force_dir;
};

// The 0.02 * i term shifts y along the bar, which the narrow boxes below must follow: grid point
// (4, 1, 1) lies at (2, 0.48, 0.3), inside the ranges 1.99 to 2.01, 0.47 to 0.49 and 0.29 to 0.31.
std::array<double, 3> bar(int i, int j, int k) {
  return {0.5 * i, 0.4 * j + 0.02 * i, 0.3 * k};
}

std::vector<CondensationCase> cases() {
  const Mesh tet = tetra4_grid(3, 1, 1, bar, true);
  return {
      {"end face of a hexahedral bar",
       hexa_grid(4, 2, 2, bar),
       {rigid_box({2, 0.4, 0.3}, {1.99, 2.01, -1, 2, -1, 1})},
       {0, 0, 0},
       5},
      {"two overlapping boxes and a shift",
       hexa_grid(4, 2, 2, bar),
       {rigid_box({1.5, 0, 0}, {1.49, 2.01, -1, 0.1, -1, 1}),
        rigid_box({0, 0, 0}, {1.99, 2.01, -1, 2, -1, 1})},
       {0.1, -0.2, 0.05},
       0},
      {"two far nodes: the rows grow",
       hexa_grid(4, 1, 1, bar),
       {rigid_box({1, 0, 0}, {0.99, 1.01, 0.03, 0.05, -0.01, 0.01}),
        rigid_box({0, 0, 0}, {1.99, 2.01, 0.47, 0.49, 0.29, 0.31})},
       {0, 0, 0},
       3},
      {"ten-node tetrahedra, a shell about x",
       tetra10_from(tet),
       {rigid_shell("x", {1.5, 0.2, 0.15}, 0, 0.3, -0.3, 0.3)},
       {0, 0, 0},
       2},
  };
}

TEST(RigidCondensation, EqualsTheLiteralProductsEntryForEntry) {
  for (const CondensationCase& c : cases()) {
    SCOPED_TRACE(c.name);
    install_material(2e5, 0.3, 1.0);
    install_mesh(c.mesh);
    std::vector<char> supported(point_num, 0);
    for (int n = 0; n < point_num; n++) supported[n] = node_xyz[3 * n] == 0.0;
    FreeSystem s = assemble_free(supported);
    install_rigid_elements(c.rigid);
    rigid_force.assign(1, RigidForce{});
    rigid_force[0].dir = c.force_dir;
    rigid_force[0].value = 7.5;
    rigid_force_num = 1;
    testing::internal::CaptureStdout();
    const RigidNodes rigid = collect_rigid_nodes(s.free_list.data(), fn);
    testing::internal::GetCapturedStdout();
    // literal() reads the first two list entries without checking.
    ASSERT_GE(rigid.node.size(), 2u);
    const double X0[3] = {c.rigid[0].point[0] + c.shift[0], c.rigid[0].point[1] + c.shift[1],
                          c.rigid[0].point[2] + c.shift[2]};
    // Has to be computed before the call below, which rewrites the system in place and changes fn.
    const Condensed want = literal(s, rigid.node, X0);
    const int old_fn = fn, old_entries = s.entries;
    // A nonzero fill, so that any old load value left behind would show in the comparison with
    // want.F.
    std::vector<double> F(old_fn, 3.0);
    RigidCondensed got;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(K_F_Rigid(s.entries, s.row_len, s.row_start, s.cols, s.K, F, s.free_list.data(),
                          node_xyz.data(), rigid, c.shift.data(), got));
    const std::string out = testing::internal::GetCapturedStdout();

    const int fn_r = static_cast<int>(want.KR.size());
    EXPECT_EQ(fn, fn_r);
    EXPECT_EQ(got.fn_r, fn_r);
    EXPECT_EQ(got.free_list, want.free_list);
    EXPECT_TRUE(std::equal(want.rigid_index, want.rigid_index + 6, got.rigid_index));
    EXPECT_EQ(F, want.F);
    int entries = 0;
    for (int r = 0; r < fn_r; r++) {
      // Rows must be packed without gaps: each starts where the entries counted so far end.
      ASSERT_EQ(s.row_start[r], entries);
      ASSERT_EQ(s.row_len[r], static_cast<int>(want.KR[r].size())) << "row " << r;
      for (int k = 0; k < s.row_len[r]; k++) {
        EXPECT_EQ(s.cols[entries + k], want.KR[r][k].first);
        expect_same_bits(s.K[entries + k], want.KR[r][k].second, r, want.KR[r][k].first);
      }
      entries += s.row_len[r];
    }
    EXPECT_EQ(s.entries, entries);
    // The arrays stay longer than the condensed system, so lengths and values of the old one must
    // be cleared beyond its end.
    for (int r = fn_r; r < static_cast<int>(s.row_len.size()); r++) EXPECT_EQ(s.row_len[r], 0);
    for (size_t k = entries; k < s.K.size(); k++) EXPECT_EQ(s.K[k], 0.0);
    std::string ri_line;
    for (int k = 0; k < 6; k++) ri_line += "  " + std::to_string(want.rigid_index[k]);
    const std::string head = "Rigid Transformaion\n   fn_r=" + std::to_string(fn_r) +
                             ", fn_fix=" + std::to_string(old_fn) +
                             ", fn_free=" + std::to_string(fn_free) +
                             "\n   r=" + std::to_string(fn_r) + "\nrigid_index:\n" + ri_line + "\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_NE(out.find("KR1_n_temp=" + std::to_string(want.kr1_entries) +
                       ", Kele_num=" + std::to_string(old_entries) + "\n"),
              std::string::npos);
    EXPECT_NE(out.find("KR_n_temp=" + std::to_string(entries) + ", Kele_num=" +
                       std::to_string(old_entries) + "\nRigid Transformaion Complete\n"),
              std::string::npos)
        << out;
    if (std::string(c.name).find("grow") != std::string::npos) {
      // The two masters share no element. Each master row now couples to the neighbours of both
      // nodes, and with no slave node to drop, the result outgrows the input.
      EXPECT_GT(entries, old_entries);
    }
  }
}

// Without duplicates the condensation keeps the two master nodes and drops the other rigid nodes.
TEST(RigidCondensation, DropsThreeEquationsPerSlaveNode) {
  install_material(1.0, 0.25, 1.0);
  install_mesh(hexa_grid(2, 2, 2, bar));
  FreeSystem s = assemble_free(std::vector<char>(point_num, 0));
  install_rigid_elements({rigid_box({1, 0, 0}, {0.99, 1.01, -1, 2, -1, 1})});
  rigid_force_num = 0;
  testing::internal::CaptureStdout();
  const RigidNodes rigid = collect_rigid_nodes(s.free_list.data(), fn);
  std::vector<double> F(fn, 1.0);
  RigidCondensed got;
  const double shift[3] = {0, 0, 0};
  const int old_fn = fn;
  ASSERT_TRUE(K_F_Rigid(s.entries, s.row_len, s.row_start, s.cols, s.K, F, s.free_list.data(),
                        node_xyz.data(), rigid, shift, got));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(rigid.node.size(), 9u);
  // The grid has 27 nodes and 81 equations; the plane x = 1 holds 9 rigid nodes, of which 7 are
  // slaves, leaving 81 - 21 = 60.
  EXPECT_EQ(got.fn_r, old_fn - 3 * (9 - 2));
  EXPECT_EQ(std::count(F.begin(), F.end(), 0.0), static_cast<long>(F.size()));  // no RigidForce
  for (int r = 0; r < got.fn_r; r++)
    EXPECT_TRUE(std::is_sorted(s.cols.begin() + s.row_start[r],
                               s.cols.begin() + s.row_start[r] + s.row_len[r]));
}

// No master set: an empty list, a single node, or one node opening the list twice.
TEST(RigidCondensation, RefusesAListWithoutTwoDistinctLeadingNodes) {
  // The third list does contain two different nodes, but its first two entries, the would-be
  // masters, coincide.
  const std::vector<std::pair<std::vector<int>, const char*>> lists = {
      {{}, "selects a free node"},
      {{4}, "selects the single free node 4"},
      {{4, 4, 5}, "node 4 opens the rigid node list twice"}};
  for (const auto& [list, message] : lists) {
    SCOPED_TRACE(message);
    install_material(1.0, 0.25, 1.0);
    install_mesh(hexa_grid(1, 1, 1, bar));
    FreeSystem s = assemble_free(std::vector<char>(point_num, 0));
    install_rigid_elements({rigid_box({0, 0, 0}, {0, 0, 0, 0, 0, 0})});
    // Built by hand rather than by collect_rigid_nodes, so that each list reaches the call exactly
    // as written.
    const RigidNodes rigid{list, {0, static_cast<int>(list.size())}};
    // A refusal must leave the matrix and fn as they were; this copy is what the matrix is
    // compared with.
    const FreeSystem before = s;
    std::vector<double> F(fn, 1.0);
    RigidCondensed got;
    const double shift[3] = {0, 0, 0};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(K_F_Rigid(s.entries, s.row_len, s.row_start, s.cols, s.K, F, s.free_list.data(),
                           node_xyz.data(), rigid, shift, got));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(message), std::string::npos) << out;
    EXPECT_EQ(s.K, before.K);
    EXPECT_EQ(s.cols, before.cols);
    EXPECT_EQ(fn, static_cast<int>(s.free_list.size()));
  }
}

}  // namespace
