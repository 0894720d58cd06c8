// Outlines of the saved parts' primitive shapes and their dimension lines, in model
// coordinates (placed by the part's Euler angles and origin).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/model_store.h"

namespace quarzel {

using Point3 = std::array<double, 3>;

struct ShapeOutline {
  std::vector<std::vector<Point3>> faces;  // convex polygons to fill
  std::vector<std::vector<Point3>> lines;  // polylines drawn black
};

struct DimensionLine {
  double line[6][3];  // two extension lines and the dimension line, as point pairs
  double axis_at[3];  // where the axis name is drawn
  double text_at[3];  // where the length is drawn
  const char* axis_name;
  std::string text;  // length, "%5.3f"
};

// Local point → Rz(a0)·Rx(a1)·Rz(a2)·p + origin, angles in degrees.
Point3 place_part_point(const PartInfo& p, const Point3& local);

// Empty for the types without an outline (sphere, imported meshes, unknown types).
ShapeOutline part_shape_outline(const PartInfo& p);

std::vector<DimensionLine> part_dimensions(const PartInfo& p);

}  // namespace quarzel
