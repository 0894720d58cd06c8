// Finding the contact triangle of each contact node: the per-step triangle geometry, the
// tests a node must pass to touch a triangle, and a spatial grid over the triangles' bounding
// spheres, so that a node is tested only against the triangles whose spheres reach its cell.
#pragma once

#include <vector>

#include "analysis/contact_surface.h"

namespace quarzel {

// Per contact triangle: centroid g, unit normal n ((c - a) x (b - a), outward for the face
// tables; zero for a degenerate triangle) and the squared reach of its filter sphere about g,
// 1.001 rho^2 + d_max^2 with rho the largest vertex distance from g: a node whose projection
// lies in the triangle and whose depth is within d_max is always inside it.
struct TriangleGeometry {
  std::vector<double> centroid;  // 3 per triangle
  std::vector<double> normal;    // 3 per triangle
  std::vector<double> reach2;    // 1 per triangle
  std::vector<double> size;      // rho, 1 per triangle
};

// Geometry of every triangle on the coordinates x (3 per node), in parallel.
void triangle_geometry(const ContactSurface& surface, const double* x, TriangleGeometry& geo);

// Where a node touches a triangle: its depth along the normal (negative: behind it) and its
// projection a + u (c - a) + w (b - a).
struct ContactPoint {
  double depth = 0.0;
  double u = 0.0;
  double w = 0.0;
};

// True when contact node i (index into surface.node) touches triangle t: not one of its
// vertices, not of its own part under scope 1, inside the filter sphere, behind the triangle
// by -d_max < depth < -1e-10 and projecting into it, within 1e-10 (spread 0) or within
// spread |depth| / rho of its edges. at is set when true.
bool node_touches_triangle(const ContactSurface& surface, const TriangleGeometry& geo, int i, int t,
                           const double* x, double spread, ContactPoint& at);

// A uniform grid over the bounding boxes of the filter spheres, stored as hashed buckets of
// ascending triangle indices. Triangles whose box spans very many cells are kept in one list
// that every node visits, so one large triangle never fills the grid.
struct ContactGrid {
  double lo[3] = {0, 0, 0};
  double hi[3] = {-1, -1, -1};  // empty box: no node lies in any sphere
  double cell = 1.0;
  unsigned long long mask = 0;
  std::vector<int> start;  // bucket b holds entry[start[b] .. start[b + 1] - 1]
  std::vector<int> entry;
  std::vector<int> wide;    // triangles spanning too many cells, ascending
  std::vector<double> box;  // scratch per triangle: its sphere's box, lo then hi (NaN: none)
  std::vector<int> range;   // scratch per triangle: its cells, lo then hi (hi < lo: none)
};

void build_contact_grid(const TriangleGeometry& geo, ContactGrid& grid);

// The first triangle in list order that contact node i touches (-1 none), with the contact
// point: the triangle a test of every triangle in turn would find. When none does with spread
// 0, the first one with spread 1: a node pressed in under a valley of the surface
// projects just past both triangles beside it, and would otherwise fall through.
int first_touched_triangle(const ContactSurface& surface, const TriangleGeometry& geo,
                           const ContactGrid& grid, int i, const double* x, ContactPoint& at);

}  // namespace quarzel
