// Outlines of the saved parts' primitive shapes and their dimension lines: geometry of the
// sections, placement by Euler angles and origin, and the types that have no outline.
#include <cmath>

#include "viewer/shape_outline.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

PartInfo shape(int type, std::initializer_list<double> sizes) {
  PartInfo p = viewer_test::make_part("p", 0, 1, 0);
  p.part_type = type;
  int k = 0;
  for (double s : sizes) p.size[k++] = s;
  return p;
}

// Smallest and largest distance of the outline's points from the local z axis, and their z range.
struct Extent {
  double r_min = 1e30, r_max = 0, z_min = 1e30, z_max = -1e30;
};

Extent extent_of(const ShapeOutline& s) {
  Extent e;
  for (const auto& face : s.faces)
    for (const Point3& p : face) {
      const double r = std::hypot(p[0], p[1]);
      e.r_min = std::min(e.r_min, r);
      e.r_max = std::max(e.r_max, r);
      e.z_min = std::min(e.z_min, p[2]);
      e.z_max = std::max(e.z_max, p[2]);
    }
  return e;
}

}  // namespace

class ShapeOutlineTest : public QObject {
  Q_OBJECT

 private slots:
  void block_has_its_six_faces_and_eight_corners() {
    const ShapeOutline s = part_shape_outline(shape(0, {2, 3, 4}));
    QCOMPARE(s.faces.size(), size_t(6));
    int corners = 0;
    for (const auto& face : s.faces)
      for (const Point3& p : face) {
        for (int c = 0; c < 3; c++)
          QVERIFY(p[c] >= -1e-12 && p[c] <= (c == 0 ? 2 : c == 1 ? 3 : 4) + 1e-12);
        corners += (p[0] == 0 || p[0] == 2) && (p[1] == 0 || p[1] == 3) && (p[2] == 0 || p[2] == 4);
      }
    QVERIFY(corners >= 24);  // every face has four box corners (closed loops repeat one)
    QVERIFY(!s.lines.empty());
  }

  void round_sections_lie_on_their_radii() {
    struct Case {
      int type;
      std::vector<double> sizes;
      double r_min, r_max, length;
      size_t faces;
    };
    const Case cases[] = {
        {1, {0.5, 2.0}, 0.5, 0.5, 2.0, 2 + 360},   // cylinder: caps and 360 side strips
        {10, {0.5, 2.0}, 0.5, 0.5, 2.0, 2 + 181},  // half cylinder: the diameter closes it
        {11, {0.5, 2.0}, 0.0, 0.5, 2.0, 2 + 92},
        {4, {0.5, 0.1, 2.0}, 0.4, 0.5, 2.0, 4 * 360},  // pipe: two caps and two walls of strips
        {14, {0.5, 0.1, 2.0}, 0.4, 0.5, 2.0, 4 * 180 + 2},
        {15, {0.5, 0.1, 2.0}, 0.4, 0.5, 2.0, 4 * 90 + 2},
    };
    for (const Case& c : cases) {
      PartInfo p = shape(c.type, {});
      for (size_t k = 0; k < c.sizes.size(); k++) p.size[k] = c.sizes[k];
      const ShapeOutline s = part_shape_outline(p);
      const Extent e = extent_of(s);
      QVERIFY2(std::fabs(e.r_min - c.r_min) < 1e-9 && std::fabs(e.r_max - c.r_max) < 1e-9,
               qPrintable(QString("type %1: r %2..%3").arg(c.type).arg(e.r_min).arg(e.r_max)));
      QCOMPARE(e.z_min, 0.0);
      QCOMPARE(e.z_max, c.length);
      QCOMPARE(s.faces.size(), c.faces);
    }
  }

  void plate_with_hole_spans_square_and_circle() {
    const ShapeOutline s = part_shape_outline(shape(2, {2.0, 0.5, 1.0}));
    const Extent e = extent_of(s);
    QVERIFY(std::fabs(e.r_min - 0.5) < 1e-9);
    QVERIFY(std::fabs(e.r_max - std::sqrt(2.0)) < 1e-9);  // the square's corners
    double x_max = 0;
    for (const auto& f : s.faces)
      for (const Point3& p : f) x_max = std::max(x_max, p[0]);
    QVERIFY(std::fabs(x_max - 1.0) < 1e-9);
  }

  void hollow_rectangle_has_inner_and_outer_walls() {
    const ShapeOutline s = part_shape_outline(shape(3, {4.0, 2.0, 0.5, 3.0}));
    double x_max = 0;
    for (const auto& f : s.faces)
      for (const Point3& p : f) x_max = std::max(x_max, std::fabs(p[0]));
    QCOMPARE(x_max, 2.0);
    QCOMPARE(s.faces.size(), size_t(2 * 4 + 2 * 4));  // caps as four strips each, and eight walls
    // The inner rectangle has half-widths (4 − 2·0.5)/2 and (2 − 2·0.5)/2.
    bool inner_corner = false;
    for (const auto& f : s.faces)
      for (const Point3& p : f)
        inner_corner |= std::fabs(p[0] - 1.5) < 1e-12 && std::fabs(p[1] - 0.5) < 1e-12;
    QVERIFY(inner_corner);
  }

  void placement_rotates_then_moves() {
    // Rx(90°): the local z axis becomes −y; the origin is then added.
    PartInfo p = shape(1, {0.5, 2.0});
    p.euler_ang[1] = 90.0;
    p.origin[0] = 10;
    p.origin[1] = 20;
    p.origin[2] = 30;
    const Point3 top = place_part_point(p, {0, 0, 2.0});
    QVERIFY(std::fabs(top[0] - 10) < 1e-9 && std::fabs(top[1] - 18) < 1e-9 &&
            std::fabs(top[2] - 30) < 1e-9);
    // Rz(90°) then: local x becomes y.
    p.euler_ang[1] = 0.0;
    p.euler_ang[0] = 90.0;
    const Point3 side = place_part_point(p, {1, 0, 0});
    QVERIFY(std::fabs(side[0] - 10) < 1e-9 && std::fabs(side[1] - 21) < 1e-9 &&
            std::fabs(side[2] - 30) < 1e-9);
  }

  // The rounded edge and the fillet: legs of R along x and y from the corner, the arc of
  // radius R about (R, R) between their ends, extruded over L.
  void rounded_edge_and_fillet_outline_their_corner() {
    for (int type : {2002, 2003}) {
      const ShapeOutline s = part_shape_outline(shape(type, {0.5, 2.0}));
      QCOMPARE(s.faces.size(), size_t(2 + 92));  // two caps, two legs and 90 strips of the arc
      int on_arc = 0;
      for (const auto& face : s.faces)
        for (const Point3& p : face) {
          // (the arc turns by the ten-digit pi of the part angles)
          QVERIFY(p[0] >= -1e-9 && p[0] <= 0.5 + 1e-9 && p[1] >= -1e-9 && p[1] <= 0.5 + 1e-9);
          QVERIFY(p[2] == 0.0 || p[2] == 2.0);
          const bool corner = p[0] == 0.0 && p[1] == 0.0;
          const double r = std::hypot(p[0] - 0.5, p[1] - 0.5);
          QVERIFY(corner || std::fabs(r - 0.5) < 1e-9);  // every other point lies on the arc
          on_arc += !corner;
        }
      QVERIFY(on_arc > 0);
      QVERIFY(!s.lines.empty());
      QCOMPARE(part_dimensions(shape(type, {0.5, 2.0})).size(), size_t(2));
    }
  }

  void types_without_an_outline() {
    for (int type : {7, 12, 13, 99})
      QVERIFY(part_shape_outline(shape(type, {1, 1, 1})).faces.empty());
    QCOMPARE(part_shape_outline(shape(1001, {1, 2})).faces.size(), size_t(1));  // a flat rectangle
  }

  void block_dimensions_measure_x_and_y() {
    const std::vector<DimensionLine> d = part_dimensions(shape(0, {2, 3, 4}));
    QCOMPARE(d.size(), size_t(2));
    QCOMPARE(QString(d[0].axis_name), QString("x"));
    QCOMPARE(QString::fromStdString(d[0].text), QString("2.000"));
    QCOMPARE(QString(d[1].axis_name), QString("y"));
    QCOMPARE(QString::fromStdString(d[1].text), QString("3.000"));
    // x dimension: extension lines 0.2·2 along z from both ends, the line itself at 0.15·2.
    QCOMPARE(d[0].line[1][2], 0.4);
    QCOMPARE(d[0].line[3][0], 2.0);
    QCOMPARE(d[0].line[4][2], 0.3);
    QCOMPARE(d[0].text_at[0], 1.0);
    // y dimension stands off along x.
    QCOMPARE(d[1].line[1][0], 0.6);
    QCOMPARE(d[1].line[3][1], 3.0);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<ShapeOutlineTest>(argc, argv);
}

#include "test_shape_outline.moc"
