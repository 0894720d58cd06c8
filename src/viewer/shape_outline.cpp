/*
 * Turns a part's type and sizes into filled polygons, black lines and dimension lines in model
 * coordinates. section_of describes the shape as a flat cross-section with a length, build_solid
 * or build_ring extrudes it along local z, and Builder places each point through place_part_point.
 * The dimension lines come from a separate table, dimension_specs, which switches on the same type
 * codes and reads the same sizes, so the two switches have to agree.
 */
#include "viewer/shape_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/euler_rotate.h"

namespace quarzel {

namespace {

constexpr double pi = 3.1415926535;
using P2 = std::array<double, 2>;

// A cross-section in the local x-y plane extruded from z = 0 to z = length. A ring has an
// inner boundary with as many points as the outer one; closed boundaries repeat their first
// point at the end.
struct Section {
  // An empty inner boundary is what makes part_shape_outline choose build_solid.
  std::vector<P2> outer, inner;
  // False for half and quarter rings, whose two cut ends need their own walls and edges.
  bool closed = true;
  // Indices into outer, and in a ring into inner as well.
  std::vector<int> corners;  // boundary points that get a vertical edge
  double length = 0.0;
};

P2 polar(double r, double deg) {
  return {r * std::cos(deg * pi / 180.0), r * std::sin(deg * pi / 180.0)};
}

// One point per degree with both ends included, so an arc from 0 has its point for angle i at
// index i. The corner lists below rely on this.
std::vector<P2> arc(double r, int from_deg, int to_deg) {
  std::vector<P2> pts;
  for (int a = from_deg; a <= to_deg; a++) pts.push_back(polar(r, a));
  return pts;
}

// Where the ray from the origin at `deg` leaves the box [x0, x1] × [y0, y1] (origin inside or on
// it).
P2 ray_to_box(double deg, double x0, double x1, double y0, double y1) {
  // d has length 1, so t is the distance along the ray, and the smallest t belongs to the side met
  // first. The 1e-12 limits avoid dividing by a vanishing component. In a box of ±1 at 45 degrees
  // t is 1 / 0.7071 = 1.414, which gives the corner (1, 1).
  const P2 d = polar(1.0, deg);
  double t = std::numeric_limits<double>::max();
  if (d[0] > 1e-12) t = std::min(t, x1 / d[0]);
  if (d[0] < -1e-12) t = std::min(t, x0 / d[0]);
  if (d[1] > 1e-12) t = std::min(t, y1 / d[1]);
  if (d[1] < -1e-12) t = std::min(t, y0 / d[1]);
  return {t * d[0], t * d[1]};
}

// Stepped by degree like arc, so that point i here and point i of an arc over the same angles lie
// on one ray; build_ring joins them by index.
std::vector<P2> box_boundary(int from_deg, int to_deg, double x0, double x1, double y0, double y1) {
  std::vector<P2> pts;
  for (int a = from_deg; a <= to_deg; a++) pts.push_back(ray_to_box(a, x0, x1, y0, y1));
  return pts;
}

std::vector<P2> rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// every(90, 360) gives 0, 90, 180, 270. Point 360 is left out because it repeats point 0.
std::vector<int> every(int step, int count) {
  std::vector<int> idx;
  for (int i = 0; i < count; i += step) idx.push_back(i);
  return idx;
}

Section solid(std::vector<P2> outer, std::vector<int> corners, double length) {
  Section s;
  s.outer = std::move(outer);
  s.corners = std::move(corners);
  s.length = length;
  return s;
}

Section ring(std::vector<P2> outer, std::vector<P2> inner, bool closed, std::vector<int> corners,
             double length) {
  Section s = solid(std::move(outer), std::move(corners), length);
  s.inner = std::move(inner);
  s.closed = closed;
  return s;
}

// The section of each primitive type with an outline, false for the others.
bool section_of(const PartInfo& p, Section& s) {
  // What each size means depends on the type: the extrusion length, for instance, is z[2] for the
  // box and z[1] for the cylinder.
  const double* z = p.size;
  switch (p.part_type) {
    case 0:
    case 2001:
      s = solid(rectangle(0, 0, z[0], z[1]), {0, 1, 2, 3}, z[2]);
      return true;
    // Length 0 makes a flat shape: build_solid draws one face, and there are no vertical edges to
    // list.
    case 1001:
      s = solid(rectangle(0, 0, z[0], z[1]), {}, 0.0);
      return true;
    case 1:
    case 2000:
      s = solid(arc(z[0], 0, 360), every(90, 360), z[1]);
      return true;
    case 1000:
      s = solid(arc(z[0], 0, 360), {}, 0.0);
      return true;
    case 10:
    case 2004: {
      // The half circle is closed along its diameter by repeating the first point. The vertical
      // edges stand at both ends and at the middle of the arc.
      std::vector<P2> pts = arc(z[0], 0, 180);
      pts.push_back(pts.front());
      s = solid(pts, {0, 90, 180}, z[1]);
      return true;
    }
    case 11: {
      // The centre comes first and moves the arc up by one index: 0 degrees is point 1, 90 degrees
      // is point 91.
      std::vector<P2> pts{{0.0, 0.0}};
      for (const P2& q : arc(z[0], 0, 90)) pts.push_back(q);
      pts.push_back(pts.front());
      s = solid(pts, {0, 1, 91}, z[1]);
      return true;
    }
    case 2002:
    case 2003: {
      // A rounded edge and a fillet both have the section of a corner of R × R less a quarter
      // circle of radius R about (R, R): legs along local x and y, extruded over L along z.
      std::vector<P2> pts{{0.0, 0.0}};
      // The angle runs downwards so that the curve goes from (R, 0) at 270 degrees to (0, R) at
      // 180, continuing the leg that leaves the origin along x.
      for (int a = 270; a >= 180; a--) {
        const P2 q = polar(z[0], a);
        pts.push_back({z[0] + q[0], z[0] + q[1]});
      }
      pts.push_back(pts.front());
      s = solid(pts, {0, 1, 91}, z[1]);
      return true;
    }
    case 5:
      // A quadrilateral with base z[0] and a top side of length z[2], shifted by z[1] along x at
      // height z[3].
      s = solid({{0, 0}, {z[0], 0}, {z[1] + z[2], z[3]}, {z[1], z[3]}, {0, 0}}, {0, 1, 2, 3}, z[4]);
      return true;
    case 6: {
      // The third corner lies at distance z[2] from the origin, z[1] degrees from the base.
      const P2 c = polar(z[2], z[1]);
      s = solid({{0, 0}, {z[0], 0}, c, {0, 0}}, {0, 1, 2}, z[3]);
      return true;
    }
    case 3: {
      // The wall thickness z[2] comes off both sides: width 10 with thickness 1 leaves an inner
      // half-width of 4.
      const double bo = z[0] / 2, ho = z[1] / 2, bi = (z[0] - 2 * z[2]) / 2,
                   hi = (z[1] - 2 * z[2]) / 2;
      s = ring(rectangle(-bo, -ho, bo, ho), rectangle(-bi, -hi, bi, hi), true, {0, 1, 2, 3}, z[3]);
      return true;
    }
    case 4:
      // z[1] is the wall thickness, so the inner radius is z[0] - z[1].
      s = ring(arc(z[0], 0, 360), arc(z[0] - z[1], 0, 360), true, every(90, 360), z[2]);
      return true;
    case 14:
      s = ring(arc(z[0], 0, 180), arc(z[0] - z[1], 0, 180), false, {0, 90, 180}, z[2]);
      return true;
    case 15:
      s = ring(arc(z[0], 0, 90), arc(z[0] - z[1], 0, 90), false, {0, 90}, z[2]);
      return true;
    case 2: {
      const double h = z[0] / 2;
      // A square of side z[0] around a hole of radius z[1]. With one point per degree the square's
      // corners are points 45, 135, 225 and 315.
      s = ring(box_boundary(0, 360, -h, h, -h, h), arc(z[1], 0, 360), true, {45, 135, 225, 315},
               z[2]);
      return true;
    }
    case 8: {
      const double h = z[0] / 2;
      s = ring(box_boundary(0, 180, -h, h, 0, h), arc(z[1], 0, 180), false, {0, 45, 135, 180},
               z[2]);
      return true;
    }
    case 9:
      // Here z[0] is the full side of the quarter, not halved as in the two cases above.
      s = ring(box_boundary(0, 90, 0, z[0], 0, z[0]), arc(z[1], 0, 90), false, {0, 45, 90}, z[2]);
      return true;
    default:
      return false;
  }
}

// Collects the outline while converting section points to model coordinates. It refers to the part
// without copying it, so the part must outlive the builder.
struct Builder {
  const PartInfo& part;
  ShapeOutline out;
  Point3 at(const P2& q, double height) const {
    return place_part_point(part, {q[0], q[1], height});
  }
  void face(std::initializer_list<Point3> pts) { out.faces.emplace_back(pts); }
  void loop(const std::vector<P2>& pts, double height) {
    std::vector<Point3> line;
    for (const P2& q : pts) line.push_back(at(q, height));
    out.lines.push_back(line);
  }
  void segment(const P2& a, double ha, const P2& b, double hb) {
    out.lines.push_back({at(a, ha), at(b, hb)});
  }
  // One quadrilateral per pair of neighbouring points. The wall closes because a closed boundary
  // repeats its first point.
  void side_walls(const std::vector<P2>& pts, double len) {
    for (size_t i = 0; i + 1 < pts.size(); i++)
      face({at(pts[i], 0), at(pts[i + 1], 0), at(pts[i + 1], len), at(pts[i], len)});
  }
};

void build_solid(const Section& s, Builder& b) {
  // A flat section gets a single cap, as two would coincide.
  const std::vector<double> caps =
      s.length != 0.0 ? std::vector<double>{0.0, s.length} : std::vector<double>{0.0};
  for (double h : caps) {
    std::vector<Point3> cap;
    for (const P2& q : s.outer) cap.push_back(b.at(q, h));
    b.out.faces.push_back(cap);
    b.loop(s.outer, h);
  }
  if (s.length == 0.0) return;
  b.side_walls(s.outer, s.length);
  for (int c : s.corners) b.segment(s.outer[c], 0, s.outer[c], s.length);
}

void build_ring(const Section& s, Builder& b) {
  const size_t n = std::min(s.outer.size(), s.inner.size());
  for (double h : {0.0, s.length}) {
    // A cap with a hole is not one convex polygon, so it is built from quadrilaterals between
    // matching outer and inner points.
    for (size_t i = 0; i + 1 < n; i++)
      b.face({b.at(s.outer[i], h), b.at(s.outer[i + 1], h), b.at(s.inner[i + 1], h),
              b.at(s.inner[i], h)});
    b.loop(s.outer, h);
    b.loop(s.inner, h);
    if (!s.closed) {
      b.segment(s.outer.front(), h, s.inner.front(), h);
      b.segment(s.outer[n - 1], h, s.inner[n - 1], h);
    }
  }
  b.side_walls(s.outer, s.length);
  b.side_walls(s.inner, s.length);
  if (!s.closed) {
    // The two cut ends, each a single wall from the outer to the inner boundary.
    b.side_walls({s.outer.front(), s.inner.front()}, s.length);
    b.side_walls({s.outer[n - 1], s.inner[n - 1]}, s.length);
  }
  for (int c : s.corners) {
    if (c >= static_cast<int>(n)) continue;
    b.segment(s.outer[c], 0, s.outer[c], s.length);
    b.segment(s.inner[c], 0, s.inner[c], s.length);
  }
}

struct DimensionSpec {
  int axis;
  Point3 start;
  double length;
};

// Start points and lengths are in local coordinates. Round sections show the diameter: a radius of
// 5 gives a line of length 10 starting at x = -5.
std::vector<DimensionSpec> dimension_specs(const PartInfo& p) {
  const double* z = p.size;
  switch (p.part_type) {
    case 0:
    case 2001:
      return {{0, {0, 0, 0}, z[0]}, {1, {0, 0, 0}, z[1]}};
    case 1001:
      return {{0, {0, 0, 0}, z[0]}, {1, {0, 0, 0}, z[1]}};
    case 1:
    case 2000:
    case 10:
    case 2004:
      return {{0, {-z[0], 0, 0}, 2 * z[0]}, {2, {z[0], 0, 0}, z[1]}};
    case 11:
    case 2002:
    case 2003:
      return {{0, {0, 0, 0}, z[0]}, {2, {z[0], 0, 0}, z[1]}};
    case 4:
    case 14:
      return {{0, {-z[0], 0, 0}, 2 * z[0]}, {2, {z[0], 0, 0}, z[2]}};
    case 15:
      return {{0, {0, 0, 0}, z[0]}, {2, {z[0], 0, 0}, z[2]}};
    case 3:
      return {{0, {-z[0] / 2, -z[1] / 2, 0}, z[0]}, {1, {-z[0] / 2, -z[1] / 2, 0}, z[1]}};
    case 2:
      return {{0, {-z[0] / 2, -z[0] / 2, 0}, z[0]}, {2, {z[0] / 2, -z[0] / 2, 0}, z[2]}};
    case 8:
      return {{0, {-z[0] / 2, 0, 0}, z[0]}, {1, {-z[0] / 2, 0, 0}, z[0] / 2}};
    case 9:
      return {{0, {0, 0, 0}, z[0]}, {1, {0, 0, 0}, z[0]}};
    case 5:
      return {{0, {0, 0, 0}, z[0]}, {1, {0, 0, 0}, z[3]}};
    case 6:
      return {{0, {0, 0, 0}, z[0]}, {2, {z[0], 0, 0}, z[3]}};
    case 1000:
      return {{0, {-z[0], 0, 0}, 2 * z[0]}};
    default:
      return {};
  }
}

}  // namespace

// Rotates first and then shifts, so the part turns about its own local origin.
Point3 place_part_point(const PartInfo& p, const Point3& local) {
  const double a[3] = {p.euler_ang[0] / 180.0 * pi, p.euler_ang[1] / 180.0 * pi,
                       p.euler_ang[2] / 180.0 * pi};
  double v[3] = {local[0], local[1], local[2]};
  euler_rotate(a, v);
  return {v[0] + p.origin[0], v[1] + p.origin[1], v[2] + p.origin[2]};
}

ShapeOutline part_shape_outline(const PartInfo& p) {
  Section s;
  Builder b{p, {}};
  if (!section_of(p, s)) return b.out;
  if (s.inner.empty())
    build_solid(s, b);
  else
    build_ring(s, b);
  return b.out;
}

std::vector<DimensionLine> part_dimensions(const PartInfo& p) {
  static const char* const names[3] = {"x", "y", "z"};
  std::vector<DimensionLine> dims;
  for (const DimensionSpec& d : dimension_specs(p)) {
    const int off = d.axis == 0 ? 2 : 0;  // x dimensions stand off along z, the others along x
    Point3 a = d.start, b = d.start;
    b[d.axis] += d.length;
    auto shifted = [&](Point3 q, double f) {
      // The offset is added before placing, so the dimension lines turn with the part.
      q[off] += f * d.length;
      return place_part_point(p, q);
    };
    // Points 0-1 and 2-3 are the extension lines, 4-5 the dimension line. For a length of 10 the
    // extensions reach out by 2 and the dimension line lies at 1.5, so they overshoot it a little.
    const Point3 pts[6] = {shifted(a, 0),   shifted(a, 0.2),  shifted(b, 0),
                           shifted(b, 0.2), shifted(a, 0.15), shifted(b, 0.15)};
    DimensionLine line{};
    for (int k = 0; k < 6; k++)
      for (int c = 0; c < 3; c++) line.line[k][c] = pts[k][c];
    for (int c = 0; c < 3; c++) {
      // The axis name goes to the starting end of the dimension line, the length to its middle.
      line.axis_at[c] = pts[4][c];
      line.text_at[c] = 0.5 * (pts[4][c] + pts[5][c]);
    }
    line.axis_name = names[d.axis];
    char text[64];
    std::snprintf(text, sizeof text, "%5.3f", d.length);
    line.text = text;
    dims.push_back(line);
  }
  return dims;
}

}  // namespace quarzel
