/*
 * Checks the meshers of the single shapes, each called directly with its sizes and divisions and
 * an empty PartMesh to fill. A table of cases carries the expected element count, node count and
 * volume of each shape, and several tests run through the whole table to check counts, Jacobians,
 * volumes and shared faces. The other tests pin one shape at a time: local node order, exact echo
 * text, positions on circles and spheres, and refused input. The expected figures come from
 * counting formulas and elementary geometry, so they do not depend on the meshers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "model/mesh_primitive.h"
#include "model/model_store.h"
#include "model/test_mesh_geometry.h"

namespace quarzel {
namespace {

using Mesher = void (*)(const double*, const int*, PartMesh&);

// One mesher call with its expected result. Entries of size and div that a shape does not use are
// left at zero by the aggregate initialisation.
struct PrimitiveCase {
  // Also selects the separate volume check for "SPHERE", so it is more than a label.
  const char* name;
  Mesher mesher;
  double size[6];
  // A zero here means that the shape has no such division; the empty-part test relies on this to
  // skip it.
  int div[6];
  long long elements;  // from the counting formulas of each shape
  long long nodes;
  // For the sphere this is the volume of the true ball, which the mesh only approaches.
  double volume;  // exact volume of the faceted shape
};

// Full precision, unlike the shortened angle constants in the meshers, which is why comparisons
// with it need a small tolerance.
constexpr double kPi = 3.14159265358979323846;

// Area of the regular k-gon inscribed in a circle of radius r.
double polygon_area(int k, double r) {
  // Sums k triangles with two sides r and the angle 2 pi / k between them. For k = 8 and r = 2.5
  // this gives 25 * sin(45 degrees), about 17.68.
  return 0.5 * k * r * r * std::sin(2 * kPi / k);
}

// Counts the nodes in one section of a cut square with a round hole: dt rings from the outer
// square inwards, then the circle itself. An open ring has one node more than it has cells, which
// is extra. For dt = 1, dr = 1 and 2 cells per half side this is (2 * 2 + 1) + (2 * 1 + 1) = 8.
long long cyl2rect_ring_nodes(int dt, int dr, int per_half_side, int extra) {
  long long n = 0;
  for (int a = 0; a < dt; ++a) n += per_half_side * (dr + dt - a) + extra;
  return n + per_half_side * dr + extra;
}

std::vector<PrimitiveCase> primitive_cases() {
  std::vector<PrimitiveCase> cases;
  auto add = [&](PrimitiveCase c) { cases.push_back(c); };
  for (int d : {1, 2, 3}) {
    // The divisions across and along the height differ, so a mesher that swaps them gives wrong
    // node positions or counts.
    const int db = d, dh = d + 1, dl = 2;
    add({"RECT",
         mesh_rect,
         {2, 3, 4},
         {db, dh, dl},
         1LL * db * dh * dl,
         1LL * (db + 1) * (dh + 1) * (dl + 1),
         24});
    // The sizes are b1, t, b2, h and L. The volume uses the mean width (2 + 1) / 2 = 1.5; the
    // offset t only slants the section and does not change its area.
    add({"TRAPEZOID",
         mesh_trapezoid,
         {2, 0.5, 1, 3, 4},
         {db, dh, dl},
         1LL * db * dh * dl,
         1LL * (db + 1) * (dh + 1) * (dl + 1),
         1.5 * 3 * 4});
  }
  for (int dr : {1, 2, 4}) {
    // A cylinder section is a grid of 2 dr by 2 dr cells bent into a circle, so it has side * side
    // nodes. Its edge has 8 dr nodes, which makes the section a polygon with that many corners.
    const int dl = 3, side = 2 * dr + 1;
    const double R = 2.5, L = 2;
    const double full = polygon_area(8 * dr, R) * L;
    add({"CYLI",
         mesh_cylinder,
         {R, L},
         {dr, dl},
         4LL * dr * dr * dl,
         1LL * side * side * (dl + 1),
         full});
    // The cut runs through the middle row of the grid, and that row of nodes belongs to the half:
    // dr + 1 rows of side nodes.
    add({"HALF_CYLI",
         mesh_half_cylinder,
         {R, L},
         {dr, dl},
         2LL * dr * dr * dl,
         1LL * (dr + 1) * side * (dl + 1),
         full / 2});
    add({"QUART_CYLI",
         mesh_quarter_cylinder,
         {R, L},
         {dr, dl},
         1LL * dr * dr * dl,
         1LL * (dr + 1) * (dr + 1) * (dl + 1),
         full / 4});
  }
  for (int dt : {1, 2}) {
    const int db = 8, dh = 6, dl = 2;
    // The section is the full grid less the hole. For dt = 1 that is 48 - 6 * 4 = 24 cells and 63
    // - 5 * 3 = 48 nodes; the hole loses only the nodes strictly inside its edge.
    add({"HOLLOWRECT",
         mesh_hollow_rect,
         {4, 3, 0.5, 2},
         {db, dh, dt, dl},
         (1LL * db * dh - 1LL * (db - 2 * dt) * (dh - 2 * dt)) * dl,
         (1LL * (db + 1) * (dh + 1) - 1LL * (db - 2 * dt - 1) * (dh - 2 * dt - 1)) * (dl + 1),
         (4 * 3 - 3 * 2) * 2.0});
  }
  for (int da : {1, 3}) {
    const int dt = 2, dl = 2;
    const double R = 2, t = 0.5, L = 3;
    // There are 4 da nodes around each ring, so both circles are polygons with 4 da corners; da =
    // 1 gives two squares.
    const double full = (polygon_area(4 * da, R) - polygon_area(4 * da, R - t)) * L;
    add({"HOLLOWCYLI",
         mesh_hollow_cylinder,
         {R, t, L},
         {da, dt, dl},
         4LL * da * dt * dl,
         4LL * da * (dt + 1) * (dl + 1),
         full});
    // A full ring closes on itself and has as many nodes as cells. The half and quarter are open
    // and need one more, 2 da + 1 and da + 1.
    add({"HALF_HOLLOWCYLI",
         mesh_half_hollow_cylinder,
         {R, t, L},
         {da, dt, dl},
         2LL * da * dt * dl,
         (2LL * da + 1) * (dt + 1) * (dl + 1),
         full / 2});
    add({"QUART_HOLLOWCYLI",
         mesh_quarter_hollow_cylinder,
         {R, t, L},
         {da, dt, dl},
         1LL * da * dt * dl,
         (1LL * da + 1) * (dt + 1) * (dl + 1),
         full / 4});
  }
  for (int dr : {1, 3}) {
    for (int dt : {1, 2}) {
      const int dl = 2;
      const double W = 6, R = 1.5, L = 2;
      // outer is the number of nodes along a side of the square, and inner the number along a side
      // of the grid left out within the circle. For dr = dt = 1 a section has 5 * 5 - 1 * 1 = 24
      // nodes.
      const long long outer = 2LL * (dr + dt) + 1, inner = 2LL * dr - 1;
      const double hole = polygon_area(8 * dr, R);
      add({"CYLI2RECT",
           mesh_cylinder_to_rect,
           {W, R, L},
           {dt, dr, dl},
           4LL * ((dr + dt) * (dr + dt) - dr * dr) * dl,
           (outer * outer - inner * inner) * (dl + 1),
           (W * W - hole) * L});
      add({"ARCH",
           mesh_arch,
           {W, R, L},
           {dt, dr, dl},
           2LL * ((dr + dt) * (dr + dt) - dr * dr) * dl,
           cyl2rect_ring_nodes(dt, dr, 4, 1) * (dl + 1),
           (W * W - hole) * L / 2});
      // This shape takes half the width, so W / 2 is passed while the volume is still a quarter of
      // the full W by W section.
      add({"HALF_ARCH",
           mesh_half_arch,
           {W / 2, R, L},
           {dt, dr, dl},
           1LL * ((dr + dt) * (dr + dt) - dr * dr) * dl,
           cyl2rect_ring_nodes(dt, dr, 2, 1) * (dl + 1),
           (W * W - hole) * L / 4});
    }
  }
  for (int db : {2, 5, 8}) {
    // Integer division: db = 5 gives the same mesh as db = 4. The triangle is split into three n
    // by n patches that meet at one inner node, so n = 1 has 3 corners, 3 edge nodes and the
    // meeting node, 7 in all.
    const int n = db / 2, dl = 2;
    const double b1 = 3, ang = 50, b2 = 2, L = 1.5;
    add({"TRIPOLE",
         mesh_tripole,
         {b1, ang, b2, L},
         {db, dl},
         3LL * n * n * dl,
         (3LL * n * n + 3 * n + 1) * (dl + 1),
         0.5 * b1 * b2 * std::sin(ang * kPi / 180) * L});
  }
  for (int dr : {1, 2, 4}) {
    add({"SPHERE",
         mesh_sphere,
         {1.5},
         {dr},
         8LL * dr * dr * dr,
         (2LL * dr + 1) * (2 * dr + 1) * (2 * dr + 1),
         4.0 / 3.0 * kPi * 1.5 * 1.5 * 1.5});
  }
  return cases;
}

std::string case_label(const PrimitiveCase& c) {
  return std::string(c.name) + " div " + std::to_string(c.div[0]) + "," + std::to_string(c.div[1]) +
         "," + std::to_string(c.div[2]) + "," + std::to_string(c.div[3]);
}

// Starts from a fresh PartMesh each time, so nothing carries over between cases, and drops the
// echo.
PartMesh run_mesher(const PrimitiveCase& c) {
  PartMesh mesh;
  testing::internal::CaptureStdout();
  c.mesher(c.size, c.div, mesh);
  testing::internal::GetCapturedStdout();
  return mesh;
}

// The range check on node numbers also guards the other tests, which use n - 1 as an index without
// checking it.
TEST(PrimitiveMeshers, CountsFollowTheShapeFormulas) {
  for (const PrimitiveCase& c : primitive_cases()) {
    SCOPED_TRACE(case_label(c));
    const PartMesh mesh = run_mesher(c);
    EXPECT_EQ(mesh.Nelem1, c.elements);
    EXPECT_EQ(mesh.Nnode1, c.nodes);
    ASSERT_EQ(mesh.node_xyz.size(), 3u * mesh.Nnode1);
    ASSERT_EQ(mesh.ele_node.size(), 8u * mesh.Nelem1);
    for (int n : mesh.ele_node) {
      ASSERT_GE(n, 1);
      ASSERT_LE(n, mesh.Nnode1);
    }
  }
}

// A positive determinant at all eight points shows that the element is not inverted. The
// determinant is at most quadratic in each reference coordinate, and the two-point rule integrates
// that exactly, so the sum is the element's true volume apart from rounding.
TEST(PrimitiveMeshers, EveryElementHasPositiveJacobiansAndTheVolumesAddUp) {
  for (const PrimitiveCase& c : primitive_cases()) {
    SCOPED_TRACE(case_label(c));
    const PartMesh mesh = run_mesher(c);
    double volume = 0.0;
    for (int e = 0; e < mesh.Nelem1; ++e) {
      const auto det = quarzel_test::gauss_jacobians(
          quarzel_test::element_corners(mesh.node_xyz, mesh.ele_node, e));
      for (double d : det) {
        ASSERT_GT(d, 0.0) << "element " << e + 1;
        volume += d;  // unit weights of the 2x2x2 rule
      }
    }
    if (std::string(c.name) == "SPHERE") {
      // Faceted: the volume approaches the ball's from below as dr grows.
      const double error = (c.volume - volume) / c.volume;
      EXPECT_GT(error, 0.0);
      // The allowed error falls with the square of dr: 0.4, 0.1 and 0.025 for dr = 1, 2 and 4.
      EXPECT_LT(error, 0.4 / (c.div[0] * c.div[0]));
    } else {
      // The sections are exact polygons; only the truncated angle constants differ.
      EXPECT_NEAR(volume, c.volume, 1e-8 * c.volume);
    }
  }
}

TEST(PrimitiveMeshers, NoCracks_FacesAreSharedByAtMostTwoElementsAndNoNodesCoincide) {
  for (const PrimitiveCase& c : primitive_cases()) {
    SCOPED_TRACE(case_label(c));
    const PartMesh mesh = run_mesher(c);
    const auto faces = quarzel_test::face_counts(mesh.ele_node, mesh.Nelem1, hex_face);
    int boundary = 0, interior = 0;
    for (const auto& [key, count] : faces) {
      EXPECT_LE(count, 2);
      // A set drops repeated numbers, so fewer than four entries means that a face has collapsed
      // to a triangle or an edge.
      EXPECT_EQ(std::set<int>(key.begin(), key.end()).size(), 4u) << "degenerate face";
      (count == 1 ? boundary : interior) += 1;
    }
    // Every face is counted once per element that owns it.
    EXPECT_EQ(boundary + 2 * interior, 6 * mesh.Nelem1);
    // A crack would need two distinct nodes at one place: there are none.
    std::map<std::array<long long, 3>, int> at;
    for (int n = 0; n < mesh.Nnode1; ++n) {
      std::array<long long, 3> key;
      // Coordinates are rounded to steps of 1e-6 so that they can serve as an exact key; emplace
      // then reports a second node with the same key.
      for (int k = 0; k < 3; ++k) key[k] = std::llround(mesh.node_xyz[3 * n + k] * 1e6);
      EXPECT_TRUE(at.emplace(key, n + 1).second) << "nodes " << at[key] << " and " << n + 1;
    }
    // Every node is used by an element.
    std::vector<int> used(mesh.Nnode1, 0);
    for (int n : mesh.ele_node) used[n - 1] = 1;
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), mesh.Nnode1);
  }
}

// Sets one division at a time to zero and leaves the others valid, so each one has to be checked
// by the mesher. Four entries are enough because no shape in the table uses more.
TEST(PrimitiveMeshers, ADivisionBelowOneGivesAnEmptyPart) {
  for (PrimitiveCase c : primitive_cases()) {
    for (int k = 0; k < 4; ++k) {
      if (c.div[k] == 0) continue;
      PrimitiveCase zero = c;
      zero.div[k] = 0;
      SCOPED_TRACE(case_label(zero));
      const PartMesh mesh = run_mesher(zero);
      EXPECT_EQ(mesh.Nelem1, 0);
      EXPECT_EQ(mesh.Nnode1, 0);
    }
  }
}

// Fixes the local order that gauss_jacobians assumes. Another order could turn determinants
// negative or attach faces to the wrong corners.
TEST(PrimitiveMeshers, UnitRectBlockNodesInLocalOrder) {
  PartMesh mesh;
  const double size[6] = {1, 1, 1};
  const int div[6] = {1, 1, 1};
  mesh_rect(size, div, mesh);
  ASSERT_EQ(mesh.Nelem1, 1);
  const double want[8][3] = {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1},
                             {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(mesh.node_xyz[3 * (mesh.ele_node[k] - 1) + c], want[k][c]);
  }
}

TEST(PrimitiveMeshers, TwoRectElementsShareTheMiddleFace) {
  PartMesh mesh;
  const double size[6] = {2, 1, 1};
  const int div[6] = {2, 1, 1};
  mesh_rect(size, div, mesh);
  ASSERT_EQ(mesh.Nelem1, 2);
  ASSERT_EQ(mesh.Nnode1, 12);
  std::set<int> first(mesh.ele_node.begin(), mesh.ele_node.begin() + 8);
  std::set<int> shared;
  for (int k = 8; k < 16; ++k) {
    if (first.count(mesh.ele_node[k])) shared.insert(mesh.ele_node[k]);
  }
  // Numbers run along x first, three nodes to a row, so the middle node of each of the four rows
  // is 2, 5, 8 and 11.
  EXPECT_EQ(shared, (std::set<int>{2, 5, 8, 11}));
  for (int n : shared) EXPECT_EQ(mesh.node_xyz[3 * (n - 1)], 1.0);
}

TEST(PrimitiveMeshers, UprightTrapezoidIsARect) {
  PartMesh rect, trap;
  // Equal widths b1 = b2 = 2 and no offset t turn the trapezoid into the 2 by 3 by 4 block.
  const double rect_size[6] = {2, 3, 4}, trap_size[6] = {2, 0, 2, 3, 4};
  const int div[6] = {3, 2, 2};
  mesh_rect(rect_size, div, rect);
  testing::internal::CaptureStdout();
  mesh_trapezoid(trap_size, div, trap);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(rect.node_xyz.size(), trap.node_xyz.size());
  // Coordinates may differ by rounding, since the two shapes can reach them by different
  // arithmetic, but the connectivity must be identical.
  for (size_t k = 0; k < rect.node_xyz.size(); ++k)
    EXPECT_NEAR(rect.node_xyz[k], trap.node_xyz[k], 1e-14);
  EXPECT_EQ(rect.ele_node, trap.ele_node);
}

// Angle of a section node, in multiples of pi/4.
double eighths(const double* p) {
  // The result lies between -4 and 4; the point (0, -2) gives -2.
  return std::atan2(p[1], p[0]) / (kPi / 4);
}

TEST(PrimitiveMeshers, CoarseCylinderHasTheCircleEighthsAndTheCentre) {
  PartMesh mesh;
  const double size[6] = {2, 1};
  const int div[6] = {1, 1};
  testing::internal::CaptureStdout();
  mesh_cylinder(size, div, mesh);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CYLI:dr=1,dl=1,R=2.000000e+00,L=1.000000e+00\n");
  ASSERT_EQ(mesh.Nelem1, 4);
  ASSERT_EQ(mesh.Nnode1, 18);
  for (int layer = 0; layer < 2; ++layer) {
    std::set<long> angles;
    int centre = 0;
    for (int s = 0; s < 9; ++s) {
      // Nodes are stored layer by layer, nine to a section.
      const double* p = &mesh.node_xyz[3 * (s + 9 * layer)];
      EXPECT_EQ(p[2], layer * 1.0);
      const double r = std::hypot(p[0], p[1]);
      // The angle of the centre node has no meaning, so it is counted and left out of the angle
      // checks.
      if (r < 1e-12) {
        ++centre;
        continue;
      }
      EXPECT_NEAR(r, 2.0, 1e-12);
      const double a = eighths(p);
      EXPECT_NEAR(a, std::round(a), 1e-9);
      // Folds the angle into 0 to 7, so that -4 and 4, the same direction, count as one.
      angles.insert(std::lround(a + 8) % 8);
    }
    EXPECT_EQ(centre, 1);
    EXPECT_EQ(angles.size(), 8u);
  }
}

TEST(PrimitiveMeshers, HalfAndQuarterCylindersKeepTheirAxisNodesAtAnyRadius) {
  // Nodes on the cut carry the rounding of the truncated pi (about 1e-10 R); they must stay
  // for large radii too.
  for (double R : {1.0, 5.0, 300.0}) {
    // At R = 300 the rounding on the cut is about 3e-8, so a fixed limit suited to R = 1 could
    // lose the axis nodes. The half keeps 2 * 3 nodes per section and the quarter 2 * 2, in two
    // layers each.
    SCOPED_TRACE(R);
    const double size[6] = {R, 1};
    const int div[6] = {1, 1};
    PartMesh half, quarter;
    testing::internal::CaptureStdout();
    mesh_half_cylinder(size, div, half);
    mesh_quarter_cylinder(size, div, quarter);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(half.Nelem1, 2);
    EXPECT_EQ(half.Nnode1, 12);
    EXPECT_EQ(quarter.Nelem1, 1);
    EXPECT_EQ(quarter.Nnode1, 8);
    EXPECT_NE(out.find("  HALF_CYLI\n  Nelem1=2,Nnode1=12\n"), std::string::npos);
    EXPECT_NE(out.find("  QUART_CYLI\n  Nelem1=1,Nnode1=8\n"), std::string::npos);
  }
}

TEST(PrimitiveMeshers, HollowRectRingsAndEcho) {
  PartMesh mesh;
  const double size[6] = {4, 4, 1, 2};
  const int div[6] = {4, 4, 1, 1};
  testing::internal::CaptureStdout();
  mesh_hollow_rect(size, div, mesh);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "HOLLOWRECT:Nelem1=12,Nnode1=48\ndb=4,dh=4,dt=1,dl=1,"
            "b=4.000e+00,h=4.000e+00,t=1.000e+00,L=2.000e+00\n");
  int outer = 0, inner = 0;
  for (int s = 0; s < 24; ++s) {
    // The section is centred on the origin, so the larger of the two absolute coordinates tells
    // which square ring a node is on: 2 for the outer edge and 1 for the inner.
    const double m = std::max(std::fabs(mesh.node_xyz[3 * s]), std::fabs(mesh.node_xyz[3 * s + 1]));
    outer += std::fabs(m - 2) < 1e-12;
    inner += std::fabs(m - 1) < 1e-12;
  }
  EXPECT_EQ(outer, 16);
  EXPECT_EQ(inner, 8);
}

// Both inputs sit right on the limit. With db = 4 and dt = 2 the walls take up the whole width and
// leave no hole, and a hole of radius 1 touches the sides of a square of width 2.
TEST(PrimitiveMeshers, CrossingRingsAreRejected) {
  PartMesh mesh;
  testing::internal::CaptureStdout();
  const double rect_size[6] = {4, 4, 1, 2};
  const int rect_div[6] = {4, 6, 2, 1};
  mesh_hollow_rect(rect_size, rect_div, mesh);
  EXPECT_EQ(mesh.Nelem1, 0);
  const double hole_size[6] = {2, 1, 1};
  const int hole_div[6] = {1, 1, 1};
  mesh_cylinder_to_rect(hole_size, hole_div, mesh);
  EXPECT_EQ(mesh.Nelem1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HOLLOWRECT: dt=2"), std::string::npos);
  EXPECT_NE(out.find("CYLI2RECT: the hole radius"), std::string::npos);
}

// With da = 1 the four nodes of each ring lie on the x and y axes, so one of the two coordinates
// is zero up to rounding.
TEST(PrimitiveMeshers, CoarseHollowCylinderLiesOnTheAxes) {
  PartMesh mesh;
  const double size[6] = {2, 0.5, 1};
  const int div[6] = {1, 1, 1};
  testing::internal::CaptureStdout();
  mesh_hollow_cylinder(size, div, mesh);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "HOLLOWCYLI:Nelem1=4,Nnode1=16\nda=1,dt=1,dl=1,R=2.000e+00,t=5.000e-01,L=1.000e+00\n");
  for (int n = 0; n < mesh.Nnode1; ++n) {
    const double* p = &mesh.node_xyz[3 * n];
    EXPECT_LT(std::min(std::fabs(p[0]), std::fabs(p[1])), 1e-9);
  }
}

// A ring division near the int range is refused by the count check; the ring size 4 da must not
// be formed before it (an overflow there is undefined behaviour, caught in the sanitizer build).
TEST(PrimitiveMeshers, HugeRingDivisionIsRefusedWithoutOverflow) {
  const double size[6] = {2, 0.5, 1};
  // Even the quarter shape would need (da + 1) * 2 * 2 = 4294967296 nodes here, which does not fit
  // an int.
  const int div[6] = {INT_MAX / 2, 1, 1};
  for (Mesher mesher :
       {mesh_hollow_cylinder, mesh_half_hollow_cylinder, mesh_quarter_hollow_cylinder}) {
    PartMesh mesh;
    testing::internal::CaptureStdout();
    mesher(size, div, mesh);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mesh.Nelem1, 0);
    EXPECT_EQ(mesh.Nnode1, 0);
  }
}

// This is what lets a cylinder be joined into the hole: with the same radius and dr, both meshes
// must place their circle nodes at the same points.
TEST(PrimitiveMeshers, SquareHoleMatchesTheCylinderBoundary) {
  for (int dr : {1, 3}) {
    SCOPED_TRACE(dr);
    PartMesh square, cyl;
    const double square_size[6] = {5, 1.5, 2}, cyl_size[6] = {1.5, 2};
    const int square_div[6] = {1, dr, 1}, cyl_div[6] = {dr, 1};
    testing::internal::CaptureStdout();
    mesh_cylinder_to_rect(square_size, square_div, square);
    mesh_cylinder(cyl_size, cyl_div, cyl);
    testing::internal::GetCapturedStdout();
    int shared = 0;
    for (int a = 0; a < square.Nnode1; ++a) {
      for (int b = 0; b < cyl.Nnode1; ++b) {
        double d = 0;
        for (int c = 0; c < 3; ++c)
          d += std::fabs(square.node_xyz[3 * a + c] - cyl.node_xyz[3 * b + c]);
        // Neither mesh has coinciding nodes of its own, so each shared place is counted once: 8 *
        // dr per layer in two layers.
        shared += d < 1e-8;  // the truncated angle constants differ by about 1e-10 R
      }
    }
    EXPECT_EQ(shared, 8 * dr * 2);
  }
}

TEST(PrimitiveMeshers, SphereSurfaceNodesLieOnTheSphereAndItsEquatorStepsByTheAngle) {
  for (int dr : {1, 3}) {
    SCOPED_TRACE(dr);
    PartMesh mesh;
    const double size[6] = {2.0};
    const int div[6] = {dr};
    testing::internal::CaptureStdout();
    mesh_sphere(size, div, mesh);
    testing::internal::GetCapturedStdout();
    int surface = 0, equator = 0;
    double outside = 0.0;
    for (int n = 0; n < mesh.Nnode1; ++n) {
      const double* p = &mesh.node_xyz[3 * n];
      const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      // Taken before inner nodes are skipped, so it covers every node and shows that none lies
      // beyond the radius.
      outside = std::max(outside, r - 2.0);
      if (std::fabs(r - 2.0) > 1e-9) continue;
      ++surface;
      if (std::fabs(p[2]) < 1e-9) {
        ++equator;
        // The expected step is 45 degrees divided by dr, so 15 degrees for dr = 3.
        const double steps = std::atan2(p[1], p[0]) / (kPi / 4 / dr);
        EXPECT_NEAR(steps, std::round(steps), 1e-8);
      }
    }
    // The surface of the (2dr)^3 grid, and its middle ring of 8 dr nodes.
    EXPECT_EQ(surface, 24 * dr * dr + 2);
    EXPECT_EQ(equator, 8 * dr);
    EXPECT_LT(outside, 1e-9);
  }
}

// Compares whole strings, so a change in wording, order or number format fails. The cut shapes
// first echo the full shape and then their own smaller counts; the half arch, given a half width
// of 3, shows W = 6 in the first part. The tripole's angle is entered in degrees and printed in
// radians.
TEST(PrimitiveMeshers, EchoLines) {
  struct Echo {
    Mesher mesher;
    double size[6];
    int div[6];
    const char* text;
  };
  const Echo echoes[] = {
      {mesh_trapezoid,
       {2, 0.5, 1, 3, 4},
       {1, 1, 1},
       "TRAPEZOID:Nelem1=1,Nnode1=8\ndb=1,dh=1,dl=1,b1=2.000e+00,b2=1.000e+00,h=3.000e+00,"
       "t=5.000e-01,L=4.000e+00\n"},
      {mesh_tripole,
       {3, 90, 2, 1},
       {2, 1},
       "TRIPOLE:db=2,dl=1,b1=3.000e+00,b2=2.000e+00,ANG=1.571e+00,L=1.000e+00\n"},
      {mesh_sphere, {1.5}, {1}, "SPHERE:dr=1\nR=1.500000e+00\n"},
      {mesh_half_arch,
       {3, 1, 2},
       {1, 1, 1},
       "CYLI2RECT:Nelem1=12,Nnode1=48\ndr=1,dt=1,dl=1,R=1.000e+00,W=6.000e+00,L=2.000e+00\n"
       "  HALF_ARCH\n  Nelem1=3,Nnode1=16\n"},
      {mesh_half_hollow_cylinder,
       {2, 0.5, 1},
       {1, 1, 1},
       "HOLLOWCYLI:Nelem1=4,Nnode1=16\nda=1,dt=1,dl=1,R=2.000e+00,t=5.000e-01,L=1.000e+00\n"
       "  HALF_HOLLOWCYLI\n  Nelem1=2,Nnode1=12\n"},
  };
  for (const Echo& e : echoes) {
    PartMesh mesh;
    testing::internal::CaptureStdout();
    e.mesher(e.size, e.div, mesh);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), e.text);
  }
}

}  // namespace
}  // namespace quarzel
