// Supported-node selection by plane, rectangle and box with their tolerances, and the free
// list and DOF map that follow.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fem/boundary_condition.h"
#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// Builds one support record from plain integers. The casts let a test pass a combination such as
// kind 0 with axis 3, which the last test needs. The six values are low/high pairs for x, y and z;
// a plane or rectangle takes its coordinate from the high entry of its axis, value[2 * axis + 1],
// so {9, 0, 9, 9, 9, 9} with axis 0 means x = 0 and the 9s must have no effect.
BoundaryCondition record(int kind, int axis, std::array<double, 6> v) {
  BoundaryCondition r{};
  r.kind = static_cast<SupportKind>(kind);
  r.axis = static_cast<SupportAxis>(axis);
  for (int i = 0; i < 6; i++) r.value[i] = v[i];
  return r;
}

using Pick = std::function<bool(const double*)>;

struct BcCase {
  const char* name;
  std::vector<BoundaryCondition> records;
  // Counts a node once per record that selects it: two planes of 9 nodes sharing an edge of 3 list
  // 18, though only 15 distinct nodes are fixed.
  int listed;           // entries of the supported-node list (fix_node_num)
  // May compare coordinates with ==, because 0, 0.5 and 1 are exact in binary.
  Pick supported;       // the nodes that must end up fixed
  std::string printed;  // record lines expected after "Boundary Condition\n"
};

// A 2 x 2 x 2 grid on the unit cube: coordinates 0, 0.5 and 1 on every axis.
std::vector<BcCase> cases() {
  // Offsets on either side of the 1e-10 tolerance: 5e-11 must still select the node, 2e-10 must
  // not.
  const double eps_in = 5e-11, eps_out = 2e-10;
  return {
      {"plane x = 0",
       {record(0, 0, {9, 0, 9, 9, 9, 9})},
       9,
       [](const double* x) { return x[0] == 0; },
       "  0\n"},
      {"plane within 1e-10",
       {record(0, 1, {0, 0, 0, 1 + eps_in, 0, 0})},
       9,
       [](const double* x) { return x[1] == 1; },
       "  1\n"},
      {"plane beyond 1e-10",
       {record(0, 2, {0, 0, 0, 0, 0, 0.5 + eps_out})},
       0,
       [](const double*) { return false; },
       "  2\n"},
      {"rectangle on z = 1",
       {record(1, 2, {0, 0.5, 0, 1, 0, 1})},
       6,
       [](const double* x) { return x[2] == 1 && x[0] <= 0.5; },
       "  2:0,1\n"},
      {"rectangle, in-plane margin",
       {record(1, 0, {0, 1, 0, 0.5 - eps_in, 0.5 + eps_in, 1})},
       4,
       [](const double* x) { return x[0] == 1 && x[1] <= 0.5 && x[2] >= 0.5; },
       "  0:1,2\n"},
      {"rectangle, outside margin",
       {record(1, 1, {0, 0.5 - eps_out, 0, 0, 0, 1})},
       3,
       [](const double* x) { return x[1] == 0 && x[0] == 0; },
       "  1:0,2\n"},
      {"rectangle plane off by 1e-12",
       {record(1, 0, {0, 1 + 1e-12, 0, 1, 0, 1})},
       0,
       [](const double*) { return false; },
       "  0:1,2\n"},
      {"plane off by 1e-12",
       {record(0, 0, {0, 1 + 1e-12, 0, 1, 0, 1})},
       9,
       [](const double* x) { return x[0] == 1; },
       "  0\n"},
      {"box within 1e-6",
       {record(2, 3, {0, 0.5 - 5e-7, 0, 0, 0, 1})},
       6,
       [](const double* x) { return x[0] <= 0.5 && x[1] == 0; },
       ""},
      {"box beyond 1e-6",
       {record(2, 3, {0, 0.5 - 2e-6, 0, 0, 0, 1})},
       3,
       [](const double* x) { return x[0] == 0 && x[1] == 0; },
       ""},
      {"planes sharing an edge",
       {record(0, 0, {0, 0, 0, 0, 0, 0}), record(0, 1, {0, 0, 0, 0, 0, 0})},
       18,
       [](const double* x) { return x[0] == 0 || x[1] == 0; },
       "  0\n  1\n"},
      {"no records", {}, 0, [](const double*) { return false; }, ""},
  };
}

}  // namespace

// Runs each case through free_dof_count and set_boundary_condition, then rebuilds the expected
// numbering from the case's predicate and compares it entry by entry.
TEST(SetBoundaryCondition, SelectsNodesPerRegionKindWithItsTolerance) {
  install_mesh(hexa_grid(2, 2, 2, [](int i, int j, int k) {
    return std::array<double, 3>{0.5 * i, 0.5 * j, 0.5 * k};
  }));
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    bc = c.records;
    bc_num = static_cast<int>(bc.size());
    const int fn_all = 3 * point_num;
    // The previous case left fn reduced to its free DOFs, so the full count, 81 for 27 nodes, has
    // to be put back.
    fn = fn_all;
    // The count without the numbering: the same free DOFs, no console line, fn untouched.
    testing::internal::CaptureStdout();
    // Called before the numbering, so that the unchanged fn can be checked and the result cannot
    // come from set_boundary_condition.
    const int counted = free_dof_count(fn_all);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fn, fn_all);
    std::vector<int> free_list(fn_all, 0), dof_map(fn_all, 0);
    testing::internal::CaptureStdout();
    set_boundary_condition(free_list.data(), dof_map.data(), fn_all);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head =
        "Boundary Condition\n" + c.printed + "fix_node_num=" + std::to_string(c.listed) + "\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_NE(out.find("free_degree\nfree_degree\n"), std::string::npos);

    // supported counts distinct fixed nodes; index is the number the next free DOF must get.
    int supported = 0, index = 0;
    for (int n = 0; n < point_num; n++) {
      const bool fixed = c.supported(&node_xyz[3 * n]);
      supported += fixed;
      for (int a = 0; a < 3; a++) {
        const int d = 3 * n + a;
        if (fixed) {
          EXPECT_EQ(dof_map[d], -1) << "node " << n;
        } else {
          // Free DOFs are numbered in ascending order without gaps, and the two arrays are
          // inverses. With x = 0 fixed, node 0 is held and node 1 is free, so dof_map[3] is 0 and
          // free_list[0] is 3.
          ASSERT_EQ(dof_map[d], index) << "node " << n;
          EXPECT_EQ(free_list[index], d);
          index++;
        }
      }
    }
    // Uses distinct nodes, not c.listed: the two planes sharing an edge leave 81 - 3 * 15 = 36,
    // where the listed 18 would give 27.
    EXPECT_EQ(fn, fn_all - 3 * supported);
    EXPECT_EQ(index, fn);
    EXPECT_EQ(counted, fn);
  }
}

TEST(SetBoundaryCondition, UnknownPlaneAxisIsReportedAndIgnored) {
  install_mesh(hexa_grid(1, 1, 1, [](int i, int j, int k) {
    return std::array<double, 3>{1.0 * i, 1.0 * j, 1.0 * k};
  }));
  // Axis 3 is used by the box records above but names no plane; by the pair layout its coordinate
  // would be value[7], past the six values.
  bc = {record(0, 3, {0, 0, 0, 0, 0, 0})};
  bc_num = 1;
  std::vector<int> free_list(24, 0), dof_map(24, 0);
  testing::internal::CaptureStdout();
  set_boundary_condition(free_list.data(), dof_map.data(), 24);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("axis 3 is not 0, 1 or 2; record ignored"), std::string::npos) << out;
  // The ignored record fixes nothing, so all 3 * 8 DOFs stay free, and the separate count must
  // agree.
  EXPECT_EQ(fn, 24);
  EXPECT_EQ(free_dof_count(24), 24);
}
