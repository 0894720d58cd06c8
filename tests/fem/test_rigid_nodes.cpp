// Rigid node selection: box and cylindrical-shell tolerances, supported nodes, duplicates.
#include <gtest/gtest.h>

#include <string>

#include "fem/rigid_nodes.h"
#include "rigid_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// Runs collect_rigid_nodes for a single element over the given points and returns the selected
// node indices. With one element the range table must be {0, size}, start then count, so an empty
// selection has to give {0, 0}. The console text is captured on each call and handed back only
// when the caller passes a string.
std::vector<int> selected(const std::vector<std::array<double, 3>>& points, const RigidElement& e,
                          std::string* printed = nullptr) {
  const std::vector<int> free_list = install_points(points);
  install_rigid_elements({e});
  testing::internal::CaptureStdout();
  RigidNodes r = collect_rigid_nodes(free_list.data(), fn);
  const std::string out = testing::internal::GetCapturedStdout();
  if (printed) *printed = out;
  EXPECT_EQ(r.range, (std::vector<int>{0, static_cast<int>(r.node.size())}));
  return r.node;
}

// One region with its probe points; expected holds indices into points, in ascending order.
struct SelectionCase {
  const char* name;
  RigidElement element;
  std::vector<std::array<double, 3>> points;
  std::vector<int> expected;
};

// Box faces are widened by 1e-7 (strictly), shells by 1e-6 (inclusively).
std::vector<SelectionCase> selection_cases() {
  const RigidElement box = rigid_box({0, 0, 0}, {0, 1, 0, 1, 0, 1});
  // Each pair of points brackets one tolerance limit. In the z shell the centre is (1, 1, 5), so
  // the first point has radius 3 + 5e-7 and passes, while 3 + 2e-6 fails. In the x shell (0.6,
  // 0.8) gives radius 1, which is in, and (0.6, 0.81) gives about 1.008, which is out. Axial
  // bounds are relative to the centre.
  return {
      {"box: 5e-8 outside each face in, 2e-7 outside out",
       box,
       {{1 + 5e-8, 0.5, 0.5}, {1 + 2e-7, 0.5, 0.5}, {0.5, -5e-8, 0.5}, {0.5, -2e-7, 0.5},
        {0.5, 0.5, 1 + 5e-8}, {0.5, 0.5, -2e-7}, {0.5, 0.5, 0.5}},
       {0, 2, 4, 6}},
      {"z shell: 5e-7 beyond the radii in, 2e-6 out",
       rigid_shell("z", {1, 1, 5}, 2, 3, -1, 1),
       {{1 + 3 + 5e-7, 1, 5}, {1 + 3 + 2e-6, 1, 5}, {1, 1 + 2 - 5e-7, 5}, {1, 1 + 2 - 2e-6, 5},
        {1, 1 + 2.5, 5 + 1 + 5e-7}, {1, 1 + 2.5, 5 - 1 - 2e-6}, {1, 1, 5}},
       {0, 2, 4}},
      {"x shell: transverse y and z",
       rigid_shell("x", {0, 0, 0}, 0, 1, 0, 2),
       {{1, 0.6, 0.8}, {1, 0.6, 0.81}, {2.5, 0, 0}, {-1e-7, 0, 1}},
       {0, 3}},
      {"y shell: transverse z and x",
       rigid_shell("y", {0, 0, 0}, 0, 1, 0, 2),
       {{0.8, 1, 0.6}, {0.81, 1, 0.6}, {0, 2.5, 0}, {0, -1e-7, 1}},
       {0, 3}},
  };
}

TEST(RigidNodes, SelectsInsideTheRegionWithItsTolerance) {
  for (const SelectionCase& c : selection_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selected(c.points, c.element), c.expected);
  }
}

// Both points would lie inside the shell for x, y or z alike, so the empty result can only come
// from the unknown axis name. Two messages are expected: one for the axis and one for the empty
// selection.
TEST(RigidNodes, AnAxisOtherThanXYZSelectsNothingAndSaysSo) {
  std::string out;
  EXPECT_TRUE(selected({{0, 0, 0}, {0.5, 0, 0}}, rigid_shell("w", {0, 0, 0}, 0, 1, -1, 1), &out)
                  .empty());
  EXPECT_NE(out.find("the axis \"w\" of its round region is not x, y or z"), std::string::npos);
  EXPECT_NE(out.find("selects no free node"), std::string::npos);
}

TEST(RigidNodes, SupportedNodesAreNeverRigid) {
  std::vector<int> free_list = install_points({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {3, 0, 0}});
  // The free list has three entries per node, so entries 3 to 5 are those of node 1. Without them
  // the node is skipped although x = 0.5 lies inside the box. The shortened length is passed in
  // place of fn, which counts the full list.
  free_list.erase(free_list.begin() + 3, free_list.begin() + 6);  // node 1 supported
  install_rigid_elements({rigid_box({0, 0, 0}, {0, 1, -1, 1, -1, 1})});
  testing::internal::CaptureStdout();
  RigidNodes r = collect_rigid_nodes(free_list.data(), static_cast<int>(free_list.size()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.node, (std::vector<int>{0, 2}));
}

// Two overlapping boxes and one empty one: ranges, the duplicate report and its count.
TEST(RigidNodes, ANodeInTwoElementsIsListedTwiceAndReported) {
  // Node 2 lies on the plane x = 2, the upper face of the first box and the lower face of the
  // third, so both select it.
  const std::vector<int> free_list = install_points({{0, 0, 0}, {1, 0, 0}, {2, 0.25, 0}, {3, 0, 0}});
  install_rigid_elements({rigid_box({0, 0, 0}, {0, 2, -1, 1, -1, 1}),
                          rigid_box({0, 0, 0}, {9, 10, -1, 1, -1, 1}),
                          rigid_box({0, 0, 0}, {2, 3, -1, 1, -1, 1})});
  testing::internal::CaptureStdout();
  RigidNodes r = collect_rigid_nodes(free_list.data(), fn);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.node, (std::vector<int>{0, 1, 2, 2, 3}));
  // Start and count for each element: element 0 has nodes at 0 to 2, the empty element 1 keeps
  // start 3 with count 0, and element 2 has two nodes from position 3. In the report below, 2[3]
  // means node 2 at list position 3.
  EXPECT_EQ(r.range, (std::vector<int>{0, 3, 3, 0, 3, 2}));
  EXPECT_EQ(out,
            "Warning: rigid element 1 (box) selects no free node\n"
            "node for rigid transform duplicated: 2[2], 2[3]\n"
            "                                   : 2.000e+00, 2.500e-01, 0.000e+00\n"
            "n_dp = 1\n");
}

// A node in three elements makes three pairs, reported by first then second position.
TEST(RigidNodes, EveryDuplicatePairIsCountedInPositionOrder) {
  // Node 0 takes list positions 0, 2 and 4 and node 1 takes 1, 3 and 5. Three positions make three
  // pairs for each node, hence n_dp = 6. Ordering by first position puts the pairs of 1[1] before
  // the pair 0[2], 0[4].
  const std::vector<int> free_list = install_points({{0, 0, 0}, {1, 0, 0}});
  const RigidElement all = rigid_box({0, 0, 0}, {-1, 2, -1, 1, -1, 1});
  install_rigid_elements({all, all, all});
  testing::internal::CaptureStdout();
  RigidNodes r = collect_rigid_nodes(free_list.data(), fn);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.node, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  std::string pairs;
  // Collects what follows each "duplicated: " up to the line end; 12 is the length of that marker.
  // The p++ steps off the current match, otherwise find would return the same one forever.
  for (size_t p = 0; (p = out.find("duplicated: ", p)) != std::string::npos; p++)
    pairs += out.substr(p + 12, out.find('\n', p) - p - 12) + ";";
  EXPECT_EQ(pairs, "0[0], 0[2];0[0], 0[4];1[1], 1[3];1[1], 1[5];0[2], 0[4];1[3], 1[5];");
  EXPECT_NE(out.find("n_dp = 6\n"), std::string::npos);
}

}  // namespace
