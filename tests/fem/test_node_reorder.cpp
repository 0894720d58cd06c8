// Band measure, renumbering by distance (stable for equal distances) and the ordering policy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "fem/node_reorder.h"
#include "fem_fixtures.h"
#include "model/settings.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

void set_extents() {
  for (int a = 0; a < 3; a++) {
    size_info[a] = size_info[3 + a] = node_xyz[a];
    for (int n = 0; n < point_num; n++) {
      size_info[a] = std::min(size_info[a], node_xyz[3 * n + a]);
      size_info[3 + a] = std::max(size_info[3 + a], node_xyz[3 * n + a]);
    }
    model_extent[a] = size_info[3 + a] - size_info[a];
  }
  max_length = std::max({model_extent[0], model_extent[1], model_extent[2]});
}

// The coordinates of every element's local nodes, which a renumbering must not change.
std::vector<double> element_geometry(int npe) {
  std::vector<double> g;
  for (int e = 0; e < element_num; e++)
    for (int i = 0; i < npe; i++)
      for (int a = 0; a < 3; a++) g.push_back(node_xyz[3 * (ele_node[npe * e + i] - 1) + a]);
  return g;
}

Mesh bar(int nx, int ny, int nz, double dx, double dy, double dz) {
  return hexa_grid(nx, ny, nz, [&](int i, int j, int k) {
    return std::array<double, 3>{dx * i, dy * j, dz * k};
  });
}

}  // namespace

TEST(MaxElementBand, LargestNodeSpanOverElements) {
  struct Case {
    std::vector<int> conn;
    int npe, expected;
  };
  const std::vector<Case> cases = {
      {{}, 4, 0},
      {{1, 2, 3, 4}, 4, 12},
      {{5, 1, 9, 7, 2, 3, 4, 6}, 8, 27},
      {{1, 2, 3, 4, 10, 4, 3, 2}, 4, 27},
  };
  for (const auto& c : cases) {
    ele_node = c.conn;
    element_num = static_cast<int>(c.conn.size()) / c.npe;
    int band = -1;
    max_element_band(&band, c.npe);
    EXPECT_EQ(band, c.expected);
  }
}

TEST(ReorderNodeNumbers, SortsByDistanceAndKeepsEqualDistancesInOrder) {
  // Four nodes on one tetrahedron: along x the nodes 1 and 3 (0-based) share x but the far
  // reference point sees a small radial difference; nodes 0 and 2 are at the same point.
  struct Case {
    const char* type;
    std::vector<double> xyz;
    std::vector<int> new_of_old;  // expected new 0-based number of each old node
  };
  const std::vector<Case> cases = {
      {"LX", {2, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0}, {2, 1, 3, 0}},  // equal nodes 0, 2 keep order
      {"LY", {0, 3, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0}, {3, 1, 2, 0}},
      {"LZ", {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {1, 2, 0, 3}},    // three ties at z = 1
      {"LMAX", {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1}, {0, 3, 1, 2}},  // cube extents: along z
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Mesh m;
    m.type = 1;
    m.npe = 4;
    m.xyz = c.xyz;
    m.conn = {1, 2, 3, 4, 4, 3, 2, 1};
    install_mesh(m);
    install_material(1, 0, 1);
    set_extents();
    if (max_length == 0) max_length = 1;
    const std::vector<double> before = element_geometry(4);
    testing::internal::CaptureStdout();
    reorder_node_numbers(4, c.type);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Reordering Node Numbers\nSub-origin: ", 0), 0u);
    EXPECT_NE(out.find("Complete Reordering Node Numbers\n"), std::string::npos);
    EXPECT_EQ(element_geometry(4), before);
    for (int old = 0; old < 4; old++)
      EXPECT_EQ(ele_node[old], c.new_of_old[old] + 1) << "old node " << old;
  }
}

TEST(ReorderNodeNumbers, StoredResultsFollowTheirNodes) {
  install_mesh(bar(3, 1, 1, 1, 1, 1));
  install_material(1, 0, 1);
  set_extents();
  // Two stored result sets whose value at each node is a function of its position.
  mode_num = 2;
  mode_vec.assign(2 * 3 * static_cast<size_t>(point_num), 0.0);
  auto field = [](int m, const double* x, int a) {
    return (m + 1) * (x[0] + 10 * x[1] + 100 * x[2]) + a;
  };
  for (int m = 0; m < 2; m++)
    for (int n = 0; n < point_num; n++)
      for (int a = 0; a < 3; a++)
        mode_vec[3 * (m * point_num + n) + a] = field(m, &node_xyz[3 * n], a);
  testing::internal::CaptureStdout();
  reorder_node_numbers(8, "LX");
  testing::internal::GetCapturedStdout();
  for (int m = 0; m < 2; m++)
    for (int n = 0; n < point_num; n++)
      for (int a = 0; a < 3; a++)
        EXPECT_EQ(mode_vec[3 * (m * point_num + n) + a], field(m, &node_xyz[3 * n], a)) << n;
}

TEST(ReorderNodeNumbers, SubOriginIsLowestPartOriginMovedAlongTheAxis) {
  install_mesh(bar(2, 1, 1, 1, 1, 1));
  install_material(1, 0, 1);
  set_extents();
  part_num = 2;
  part_origin = {0.5, -1.0, 2.0, -0.25, 3.0, 1.0};
  testing::internal::CaptureStdout();
  reorder_node_numbers(8, "LY");
  const std::string out = testing::internal::GetCapturedStdout();
  char expected[128];
  std::snprintf(expected, sizeof expected, "Sub-origin: %e,%e,%e\n", -0.25, -1.0 - 100 * 2.0, 1.0);
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST(OrderingPolicy, ChoosesTheSmallestBandAndPrintsEachCandidate) {
  struct Case {
    const char* setting;
    Mesh mesh;
    std::vector<std::string> lines;  // in order
    std::string absent;
  };
  const std::vector<Case> cases = {
      {"LALL",
       bar(1, 6, 1, 1, 1, 1),
       {"diag_num=", "LX: diag_num=", "LY: diag_num=", "LZ: diag_num=", "Ordering: min_direc=LY\n"},
       "LMAX"},
      // One cube: every direction gives the same band, and x goes first.
      {"LALL",
       bar(1, 1, 1, 1, 1, 1),
       {"LX: diag_num=24\n\n", "LY: diag_num=24\n\n", "LZ: diag_num=24\n\n",
        "Ordering: min_direc=LX\n"},
       "min_direc=LY"},
      {"LZ", bar(1, 1, 4, 1, 1, 1), {"LZ: diag_num=", "Ordering: min_direc=LZ\n"}, "LX:"},
      {"LMAX", bar(1, 1, 1, 1, 1, 1), {"Ordering: min_direc=LMAX\n"}, "LX:"},
      {"NONE", bar(2, 1, 1, 1, 1, 1), {"diag_num="}, "Reordering"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    install_mesh(c.mesh);
    install_material(1, 0, 1);
    set_extents();
    std::strcpy(ORDERING_TYPE, c.setting);
    testing::internal::CaptureStdout();
    int band = -1;
    apply_ordering_policy(&band, 8);
    const std::string out = testing::internal::GetCapturedStdout();
    size_t at = 0;
    for (const auto& line : c.lines) {
      at = out.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << out;
    }
    EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    int recomputed = 0;
    max_element_band(&recomputed, 8);
    EXPECT_EQ(band, recomputed);
    const std::string last = "diag_num=" + std::to_string(band) + "\n\n";
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
  }
}

TEST(OrderingPolicy, LongBarAlongYGetsTheBandOfAYOrdering) {
  // A bar of 1 x 8 x 1 cells numbered along x first is renumbered slice by slice in y.
  install_mesh(bar(1, 8, 1, 1, 1, 1));
  install_material(1, 0, 1);
  set_extents();
  std::strcpy(ORDERING_TYPE, "LALL");
  testing::internal::CaptureStdout();
  int band = 0;
  apply_ordering_policy(&band, 8);
  testing::internal::GetCapturedStdout();
  // Each cell spans two slices of four nodes: largest - smallest = 7.
  EXPECT_EQ(band, 3 * 7 + 3);
  for (int n = 1; n < point_num; n++) EXPECT_LE(node_xyz[3 * (n - 1) + 1], node_xyz[3 * n + 1]);
}

namespace {

// Renumbers the nodes in a fixed pseudo-random order (a numbering no ordering starts from).
void scramble_nodes() {
  std::vector<int> new_number(point_num);
  std::iota(new_number.begin(), new_number.end(), 0);
  std::mt19937 gen(7);
  std::shuffle(new_number.begin(), new_number.end(), gen);
  const std::vector<double> old_xyz = node_xyz;
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++) node_xyz[3 * new_number[n] + a] = old_xyz[3 * n + a];
  for (int& k : ele_node) k = new_number[k - 1] + 1;
}

}  // namespace

// Reverse Cuthill-McKee from a scrambled numbering: the elements keep their geometry, and the
// band comes down to that of the best axis ordering on a bar (its slices, 3 * 7 + 3) and well
// below the scrambled one on a cube (whose level sets from a corner are its diagonal planes).
TEST(OrderingPolicy, RcmRenumbersTheNodeGraph) {
  struct Case {
    Mesh mesh;
    int band_at_most;
  };
  const std::vector<Case> cases = {{bar(1, 8, 1, 1, 1, 1), 24}, {bar(4, 4, 4, 1, 1, 1), 0}};
  for (const Case& c : cases) {
    install_mesh(c.mesh);
    install_material(1, 0, 1);
    set_extents();
    scramble_nodes();
    int scrambled = 0;
    max_element_band(&scrambled, 8);
    const std::vector<double> before = element_geometry(8);
    std::strcpy(ORDERING_TYPE, "RCM");
    testing::internal::CaptureStdout();
    int band = 0;
    apply_ordering_policy(&band, 8);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Ordering: min_direc=RCM\n"), std::string::npos) << out;
    EXPECT_EQ(element_geometry(8), before);
    EXPECT_LE(band, c.band_at_most > 0 ? c.band_at_most : 2 * scrambled / 3)
        << "scrambled " << scrambled;
  }
}
