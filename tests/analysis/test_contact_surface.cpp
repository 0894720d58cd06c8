#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "analysis/contact_surface.h"
#include "common/scoped_work_dir.h"
#include "model/explicit_tables.h"
#include "model/mesh_import.h"
#include "model/model_reader_fixture.h"
#include "model/model_store.h"
#include "model/report.h"

namespace {

using namespace quarzel;
using quarzel_test::contains;

ElementContact box_region(double x0, double x1, double y0, double y1, double z0, double z1) {
  ElementContact c{};
  std::strcpy(c.name, "box");
  std::strcpy(c.region_name, "area");
  c.region_kind = 1;
  c.scope = 1;
  const double r[6] = {x0, x1, y0, y1, z0, z1};
  std::copy_n(r, 6, c.region);
  c.param[0] = 1e6;
  c.param[2] = 0.01;
  return c;
}

ElementContact round_region(const char* word, const double (&r)[7]) {
  ElementContact c{};
  std::strcpy(c.name, "ring");
  std::strcpy(c.region_name, word);
  c.region_kind = std::strncmp(word, "round_", 6) == 0 && std::strlen(word) == 7 ? 2 : 0;
  std::copy_n(r, 7, c.region);
  c.param[0] = 1e6;
  c.param[2] = 0.01;
  return c;
}

void set_regions(std::vector<ElementContact> regions) {
  element_contact_def = std::move(regions);
  element_contact_num = static_cast<int>(element_contact_def.size());
}

struct Built {
  bool ok;
  std::string out;
  ContactSurface s;
};

Built build() {
  Built b;
  testing::internal::CaptureStdout();
  b.ok = build_contact_surface(b.s);
  b.out = testing::internal::GetCapturedStdout();
  return b;
}

const char* kMaterial = "material_info\n  STEEL 7800 2.06e11 0.3\n%\n";

void load_parts(const std::string& parts) {
  quarzel_test::reset_store();
  const auto r = quarzel_test::load_model_text(
      "model.txt", std::string(kMaterial) + "part_info\n" + parts + "%\n");
  ASSERT_TRUE(r.ok) << r.out;
}

// Two unit cubes of 2 x 2 x 2 hexahedra, the upper one 0.01 above the lower.
void two_cubes() {
  load_parts(
      "  lower red STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n  upper blue STEEL RECT 1 1 1 2 2 2 0 0 "
      "1.01 0 0 0\n");
}

const double* at(int node_1based) {
  return &node_xyz[3 * static_cast<size_t>(node_1based - 1)];
}

// The centroid of element e's nodes.
std::array<double, 3> element_centre(int e) {
  const int npe = nodes_per_element();
  std::array<double, 3> c{0, 0, 0};
  for (int k = 0; k < npe; k++)
    for (int a = 0; a < 3; a++) c[a] += at(ele_node[e * npe + k])[a] / npe;
  return c;
}

// Every triangle faces away from its own element: (c - a) x (b - a) points out of it.
void expect_outward(const ContactSurface& s) {
  for (int t = 0; t < s.tri_count(); t++) {
    const double* a = &node_xyz[3 * s.tri_node[3 * t]];
    const double* b = &node_xyz[3 * s.tri_node[3 * t + 1]];
    const double* c = &node_xyz[3 * s.tri_node[3 * t + 2]];
    const double e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const auto g = element_centre(s.tri[2 * t]);
    double out = 0.0;
    for (int k = 0; k < 3; k++) out += n[k] * (a[k] - g[k]);
    EXPECT_GT(out, 0.0) << "triangle " << t;
  }
}

TEST(ContactSurface, FacingFacesOfTwoBlocksAreTheContactSurface) {
  quarzel_test::ScopedWorkDir dir;
  two_cubes();
  set_regions({box_region(-1, 2, -1, 2, 0.9, 1.1)});
  const Built b = build();
  ASSERT_TRUE(b.ok);
  EXPECT_TRUE(contains(b.out, "ccc=48\n")) << b.out;  // 6 x 4 faces per cube
  EXPECT_TRUE(contains(b.out, "Nnode_s=192\n"));      // 4 nodes per face
  EXPECT_TRUE(
      contains(b.out, "Unique Nnode_s=52, 192\n"));  // 26 per cube, the centre node is inside
  EXPECT_TRUE(contains(b.out, "Nnode_s=18, 52\n"));
  EXPECT_TRUE(contains(b.out, "N_tri=16, 192\n"));
  ASSERT_EQ(b.s.node_count(), 18);
  for (int i = 0; i < b.s.node_count(); i++) {
    const double z = at(b.s.node[i])[2];
    EXPECT_EQ(b.s.node_part[i], z < 1.005 ? 0 : 1);
  }
  for (int t = 0; t < b.s.tri_count(); t++)
    EXPECT_EQ(b.s.tri_part[t], p_ele_part_id[b.s.tri[2 * t]]);
  expect_outward(b.s);
  EXPECT_EQ(b.s.param.scope, 1);
  EXPECT_EQ(b.s.param.k, 1e6);
}

TEST(ContactSurface, ANodeInTwoRegionsIsOneContactNode) {
  quarzel_test::ScopedWorkDir dir;
  two_cubes();
  set_regions({box_region(-1, 2, -1, 2, 0.9, 1.1), box_region(-1, 2, -1, 2, 0.95, 1.2)});
  const Built b = build();
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.s.node_count(), 18);
  EXPECT_EQ(std::set<int>(b.s.node.begin(), b.s.node.end()).size(), 18u);
  EXPECT_EQ(b.s.tri_count(), 16);
}

// A plate one element thick has every node on its surface; the faces between its elements
// are still inside and give no contact triangles.
TEST(ContactSurface, FacesBetweenElementsAreNeverContactTriangles) {
  quarzel_test::ScopedWorkDir dir;
  load_parts("  plate gray STEEL RECT 3 1 1 3 1 1 0 0 0 0 0 0\n");
  set_regions({box_region(-1, 4, -1, 2, -1, 2)});
  const Built b = build();
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.s.node_count(), 16);
  EXPECT_EQ(b.s.tri_count(), 2 * 14);  // 3 top, 3 bottom, 3 front, 3 back, 2 ends
  expect_outward(b.s);
}

struct RoundCase {
  const char* word;
  double region[7];
  int expected_nodes;
};

class ContactRoundRegion : public testing::TestWithParam<RoundCase> {};

// The surface nodes of one unit cube of 2 x 2 x 2 hexahedra picked by cylindrical regions.
TEST_P(ContactRoundRegion, PicksTheNodesBetweenItsRadiiAndAxialLimits) {
  quarzel_test::ScopedWorkDir dir;
  load_parts("  cube gray STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n");
  const RoundCase& c = GetParam();
  set_regions({round_region(c.word, c.region)});
  const Built b = build();
  ASSERT_TRUE(b.ok) << b.out;
  EXPECT_EQ(b.s.node_count(), c.expected_nodes) << c.word;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactRoundRegion,
    testing::Values(
        // Top layer ring about the vertical centre line: 4 edge midpoints at 0.5, 4 corners at
        // 0.707.
        RoundCase{"round_z", {0.5, 0.5, 0.0, 0.4, 0.8, 0.9, 1.1}, 8},
        // The line y = z = 0.5 along x: its two end nodes (the centre node is inside the cube).
        RoundCase{"round_x", {0.0, 0.5, 0.5, 0.0, 0.1, -1.0, 2.0}, 2},
        // Axial limits relative to the point: only y in [0, 0.5] of the four edges along y.
        RoundCase{"round_y", {0.5, 0.5, 0.5, 0.7, 0.8, -0.5, 0.0}, 8}));

TEST(ContactSurface, ARegionOfNoKnownShapeStopsTheSetUp) {
  quarzel_test::ScopedWorkDir dir;
  load_parts("  cube gray STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n");
  set_regions({box_region(-1, 2, -1, 2, -1, 2), round_region("round_q", {0, 0, 0, 0, 1, 0, 1})});
  const Built b = build();
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(contains(b.out, "ELEMENT_CONTACT record 2 (ring): region \"round_q\"")) << b.out;
}

struct BadParameter {
  int index;
  double value;
  const char* message;
};

class ContactParameters : public testing::TestWithParam<BadParameter> {};

TEST_P(ContactParameters, OutOfRangeStopsTheSetUp) {
  quarzel_test::ScopedWorkDir dir;
  load_parts("  cube gray STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n");
  ElementContact c = box_region(-1, 2, -1, 2, -1, 2);
  c.param[0] = 1e6;
  c.param[2] = 0.01;
  c.param[GetParam().index] = GetParam().value;
  set_regions({c});
  const Built b = build();
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(contains(b.out, GetParam().message)) << b.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactParameters,
                         testing::Values(BadParameter{0, 0.0, "penalty stiffness"},
                                         BadParameter{0, -1e6, "penalty stiffness"},
                                         BadParameter{1, -0.1, "damping ratio"},
                                         BadParameter{2, 0.0, "depth limit"},
                                         BadParameter{3, -0.2, "friction coefficient"},
                                         BadParameter{3, NAN, "friction coefficient"}));

void copy_fixture(const char* name) {
  std::filesystem::copy_file(std::string(QUARZEL_SOURCE_DIR) + "/tests/fixtures/" + name, name);
}

TEST(ContactSurface, FourNodeTetrahedraHaveNoContactSurface) {
  quarzel_test::ScopedWorkDir dir;
  copy_fixture("cube_tet4.vol");
  load_parts("  cube gray STEEL VOL cube_tet4.vol m 0 0 0 0 0 0\n");
  ASSERT_EQ(element_type, quarzel::ElementType::tetra4);
  set_regions({box_region(-1, 2, -1, 2, -1, 2)});
  // The contact asked for and not made is a warning, which the window and the batch count.
  std::vector<quarzel::Severity> reported;
  const quarzel::ReportListener before = quarzel::set_report_listener(
      [&](quarzel::Severity s, const std::string&) { reported.push_back(s); });
  const Built b = build();
  quarzel::set_report_listener(before);
  EXPECT_TRUE(b.ok);
  EXPECT_TRUE(contains(b.out, "not available for 4-node tetrahedra")) << b.out;
  EXPECT_EQ(reported, std::vector<quarzel::Severity>({quarzel::Severity::warning}));
  EXPECT_EQ(b.s.node_count(), 0);
  EXPECT_EQ(b.s.tri_count(), 0);
}

// A 10-node tetrahedral cube, scaled, turned and moved: its volume-mesh surface, placed like
// the part, gives every node on the cube's faces and four triangles per surface element.
TEST(ContactSurface, VolumeMeshSurfaceIsPlacedLikeThePartAndMatchedToItsNodes) {
  quarzel_test::ScopedWorkDir dir;
  copy_fixture("cube_tet10.vol");
  load_parts("  cube gray STEEL VOL cube_tet10.vol mm 5 -2 3 90 0 0\n");
  ASSERT_EQ(element_type, quarzel::ElementType::tetra10);
  set_regions({box_region(-100, 100, -100, 100, -100, 100)});
  testing::internal::CaptureStdout();
  VolFile vol;
  ASSERT_TRUE(read_vol_file("cube_tet10.vol", vol));
  testing::internal::GetCapturedStdout();
  const std::set<int> surface_points(vol.surface_node.begin(), vol.surface_node.end());
  const Built b = build();
  ASSERT_TRUE(b.ok) << b.out;
  EXPECT_TRUE(contains(b.out, "FILE OPEN !!\n") &&
              contains(b.out, "origin=5.000e+00,-2.000e+00,3.000e+00\n"));
  EXPECT_EQ(b.s.node_count(), static_cast<int>(surface_points.size()));
  EXPECT_EQ(b.s.tri_count(), 4 * static_cast<int>(vol.surface_np.size()));
  // The cube of 1 mm turned by 90 degrees about z spans x in [4.999, 5], y in [-2, -1.999].
  for (int n : b.s.node) {
    const double* x = at(n);
    const double gap[3] = {std::fmin(std::fabs(x[0] - 4.999), std::fabs(x[0] - 5.0)),
                           std::fmin(std::fabs(x[1] + 2.0), std::fabs(x[1] + 1.999)),
                           std::fmin(std::fabs(x[2] - 3.0), std::fabs(x[2] - 3.001))};
    EXPECT_LT(std::fmin(gap[0], std::fmin(gap[1], gap[2])), 1e-9)
        << "node " << n << " is not on a face";
  }
  expect_outward(b.s);
}

TEST(ContactSurface, AnUnreadableVolumeMeshGivesNoSurface) {
  quarzel_test::ScopedWorkDir dir;
  copy_fixture("cube_tet10.vol");
  load_parts("  cube gray STEEL VOL cube_tet10.vol m 0 0 0 0 0 0\n");
  std::filesystem::remove("cube_tet10.vol");
  set_regions({box_region(-1, 2, -1, 2, -1, 2)});
  const Built b = build();
  EXPECT_TRUE(b.ok);
  EXPECT_TRUE(contains(b.out, "FILE OPEN ERROR\n"));
  EXPECT_EQ(b.s.node_count(), 0);
}

// Two 10-node tetrahedra on either side of a crack: tetrahedron B repeats the points of the
// face it shares with A. The surface list names A's four faces only, the crack face with A's
// points; B's nodes at those places are surface nodes all the same.
std::string cracked_pair_vol() {
  const double P[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  // File corner orders with negative volume, as the mesh generator writes them.
  const int corners[2][4] = {{0, 2, 1, 3}, {1, 3, 2, 4}};
  const int edge[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};  // points 5..10
  std::string points;
  char line[128];
  for (const auto& c : corners) {
    for (int k = 0; k < 4; k++) {
      std::snprintf(line, sizeof line, "%g %g %g\n", P[c[k]][0], P[c[k]][1], P[c[k]][2]);
      points += line;
    }
    for (const auto& e : edge) {
      const double* a = P[c[e[0]]];
      const double* b = P[c[e[1]]];
      std::snprintf(line, sizeof line, "%g %g %g\n", (a[0] + b[0]) / 2, (a[1] + b[1]) / 2,
                    (a[2] + b[2]) / 2);
      points += line;
    }
  }
  return "mesh3d\ndimension\n3\ngeomtype\n0\n\n# surfnr bcnr domin domout np p1 p2 p3\n"
         "surfaceelements\n4\n"
         "1 1 1 0 6 1 2 3 5 8 6\n1 1 1 0 6 1 2 4 5 9 7\n1 1 1 0 6 1 3 4 6 10 7\n"
         "1 1 1 0 6 2 3 4 8 10 9\n"
         "\n#  matnr np p1 p2 p3 p4\nvolumeelements\n2\n"
         "1 10 1 2 3 4 5 6 7 8 9 10\n1 10 11 12 13 14 15 16 17 18 19 20\n"
         "\n# surfid 0 p1 p2 trignum1 trignum2 domin/surfnr1 domout/surfnr2 ednr1 dist1 ednr2 "
         "dist2\n"
         "edgesegmentsgi2\n0\n\n#  X Y Z\npoints\n20\n" +
         points;
}

TEST(ContactSurface, EveryNodeOfThePartAtASurfacePointIsASurfaceNode) {
  quarzel_test::ScopedWorkDir dir;
  std::ofstream("crack.vol") << cracked_pair_vol();
  load_parts("  pair gray STEEL VOL crack.vol m 0 0 0 0 0 0\n");
  ASSERT_EQ(element_type, quarzel::ElementType::tetra10);
  ASSERT_EQ(point_num, 20);
  set_regions({box_region(-1, 2, -1, 2, -1, 2)});
  const Built b = build();
  ASSERT_TRUE(b.ok) << b.out;
  EXPECT_EQ(b.s.node_count(), 10 + 6);    // A's nodes and B's six on the crack face
  EXPECT_EQ(b.s.tri_count(), 4 * 4 + 4);  // A's faces and B's crack face
  expect_outward(b.s);
}

// The volume-mesh file changed after the model was loaded: a surface point that no node of the
// part sits at stops the set-up instead of leaving a hole in the surface.
TEST(ContactSurface, ASurfacePointThatMatchesNoNodeStopsTheSetUp) {
  quarzel_test::ScopedWorkDir dir;
  std::ofstream("crack.vol") << cracked_pair_vol();
  load_parts("  pair gray STEEL VOL crack.vol m 0 0 0 0 0 0\n");
  // B's apex (point 14) moves by 1, and a surface element of B's names it.
  std::string changed = cracked_pair_vol();
  changed.replace(changed.rfind("1 1 1\n"), 6, "1 1 2\n");
  changed.replace(changed.find("surfaceelements\n4\n"), 18,
                  "surfaceelements\n5\n1 1 2 0 6 11 12 14 15 19 17\n");
  std::ofstream("crack.vol") << changed;
  set_regions({box_region(-1, 3, -1, 3, -1, 3)});
  const Built b = build();
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(contains(b.out, "crack.vol: surface point 14")) << b.out;
}

}  // namespace
