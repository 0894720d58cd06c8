#include "analysis/contact_search.h"

#include <algorithm>
#include <cmath>

#include "model/loop_threads.h"

namespace quarzel {

namespace {

constexpr long long kMaxCellsPerTriangle = 64;

double squared_distance(const double* a, const double* b) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// rho^2 = max |v - g|^2 over the vertices; n = (c - a) x (b - a) / |(c - a) x (b - a)|.
void one_triangle(const double* a, const double* b, const double* c, double d_max, double* g,
                  double* n, double& reach2, double& size) {
  for (int k = 0; k < 3; k++) g[k] = (a[k] + b[k] + c[k]) / 3.0;
  const double rho2 =
      std::max({squared_distance(a, g), squared_distance(b, g), squared_distance(c, g)});
  reach2 = 1.001 * rho2 + d_max * d_max;
  size = std::sqrt(rho2);
  const double e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
  const double len = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
  for (int k = 0; k < 3; k++) n[k] = len > 0.0 ? cr[k] / len : 0.0;
}

// Cell of coordinate v on axis k; v must lie in [lo, hi] of the grid.
long long cell_of(const ContactGrid& grid, int k, double v) {
  return static_cast<long long>(std::floor((v - grid.lo[k]) / grid.cell));
}

unsigned long long bucket_of(const ContactGrid& grid, long long i, long long j, long long k) {
  unsigned long long h = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull ^
                         static_cast<unsigned long long>(j) * 0xC2B2AE3D27D4EB4Full ^
                         static_cast<unsigned long long>(k) * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  return h & grid.mask;
}

// The box of triangle t's filter sphere, widened by a few rounding units so that every node the
// sphere test accepts lies inside it. False for a triangle with non-finite geometry.
bool sphere_box(const TriangleGeometry& geo, int t, double* lo, double* hi) {
  const double* g = &geo.centroid[3 * static_cast<size_t>(t)];
  const double r = std::sqrt(geo.reach2[t]) * (1.0 + 1e-9) +
                   1e-15 * (std::fabs(g[0]) + std::fabs(g[1]) + std::fabs(g[2]));
  if (!std::isfinite(r) || !std::isfinite(g[0] + g[1] + g[2])) return false;
  for (int k = 0; k < 3; k++) {
    lo[k] = g[k] - r;
    hi[k] = g[k] + r;
  }
  return true;
}

template <typename Visit>
void for_each_cell(const ContactGrid& grid, const int* r, Visit visit) {
  for (int k = r[2]; k <= r[5]; k++)
    for (int j = r[1]; j <= r[4]; j++)
      for (int i = r[0]; i <= r[3]; i++) visit(bucket_of(grid, i, j, k));
}

bool inside_grid(const ContactGrid& grid, const double* p) {
  for (int k = 0; k < 3; k++)
    if (!(grid.lo[k] <= p[k] && p[k] <= grid.hi[k])) return false;
  return true;
}

}  // namespace

void triangle_geometry(const ContactSurface& s, const double* x, TriangleGeometry& geo) {
  const int n = s.tri_count();
  geo.centroid.resize(3 * static_cast<size_t>(n));
  geo.normal.resize(3 * static_cast<size_t>(n));
  geo.reach2.resize(n);
  geo.size.resize(n);
  const double d_max = s.param.d_max;
  parallel_items(n, kNodeGrain, [&](long long t) {
    const int* v = &s.tri_node[3 * static_cast<size_t>(t)];
    one_triangle(&x[3 * static_cast<size_t>(v[0])], &x[3 * static_cast<size_t>(v[1])],
                 &x[3 * static_cast<size_t>(v[2])], d_max,
                 &geo.centroid[3 * static_cast<size_t>(t)], &geo.normal[3 * static_cast<size_t>(t)],
                 geo.reach2[t], geo.size[t]);
  });
}

namespace {

// The tests of node_touches_triangle that do not depend on the spread: not a vertex, not of its
// own part under scope 1, inside the filter sphere and -d_max < depth < -1e-10; at takes the
// depth and the projection, depth = (p - a) . n, e = (p - a) - depth n = u (c - a) + w (b - a)
// by least squares.
bool node_near_triangle(const ContactSurface& s, const TriangleGeometry& geo, int i, int t,
                        const double* x, ContactPoint& at) {
  const int node = s.node[i] - 1;
  const int* v = &s.tri_node[3 * static_cast<size_t>(t)];
  if (s.param.scope == 1 && s.tri_part[t] == s.node_part[i]) return false;
  if (node == v[0] || node == v[1] || node == v[2]) return false;
  const double* p = &x[3 * static_cast<size_t>(node)];
  if (!(squared_distance(p, &geo.centroid[3 * static_cast<size_t>(t)]) < geo.reach2[t]))
    return false;
  const double* a = &x[3 * static_cast<size_t>(v[0])];
  const double* b = &x[3 * static_cast<size_t>(v[1])];
  const double* c = &x[3 * static_cast<size_t>(v[2])];
  const double* n = &geo.normal[3 * static_cast<size_t>(t)];
  const double pa[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double d = pa[0] * n[0] + pa[1] * n[1] + pa[2] * n[2];
  if (!(-s.param.d_max < d && d < -1e-10)) return false;
  const double e[3] = {pa[0] - d * n[0], pa[1] - d * n[1], pa[2] - d * n[2]};
  const double e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double a11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
  const double a12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
  const double a22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
  const double r1 = e1[0] * e[0] + e1[1] * e[1] + e1[2] * e[2];
  const double r2 = e2[0] * e[0] + e2[1] * e[1] + e2[2] * e[2];
  const double det = a11 * a22 - a12 * a12;
  at = {d, (r1 * a22 - r2 * a12) / det, (a11 * r2 - a12 * r1) / det};
  return true;
}

// The projection lies in the triangle within 1e-10 (spread 0) or within spread |depth| / rho of
// its edges.
bool projects_into(const TriangleGeometry& geo, int t, const ContactPoint& at, double spread) {
  const double slack =
      spread > 0.0 ? std::max(1e-10, spread * std::fabs(at.depth) / geo.size[t]) : 1e-10;
  const double hi = spread > 0.0 ? 1.0 + slack : 1.0000000001;
  return at.u >= -slack && at.w >= -slack && at.u <= hi && at.w <= hi && at.u + at.w <= hi;
}

}  // namespace

bool node_touches_triangle(const ContactSurface& s, const TriangleGeometry& geo, int i, int t,
                           const double* x, double spread, ContactPoint& at) {
  ContactPoint near;
  if (!node_near_triangle(s, geo, i, t, x, near) || !projects_into(geo, t, near, spread))
    return false;
  at = near;
  return true;
}

void build_contact_grid(const TriangleGeometry& geo, ContactGrid& grid) {
  const int n = static_cast<int>(geo.reach2.size());
  grid.box.resize(6 * static_cast<size_t>(n));
  grid.range.resize(6 * static_cast<size_t>(n));
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  double width = 0.0;
  int counted = 0;
  for (int t = 0; t < n; t++) {
    double* b = &grid.box[6 * static_cast<size_t>(t)];
    if (!sphere_box(geo, t, b, b + 3)) {
      b[0] = NAN;
      continue;
    }
    for (int k = 0; k < 3; k++) {
      lo[k] = std::min(lo[k], b[k]);
      hi[k] = std::max(hi[k], b[3 + k]);
    }
    width += b[3] - b[0];
    counted++;
  }
  grid.entry.clear();
  grid.wide.clear();
  grid.start.assign(2, 0);
  grid.mask = 0;
  if (counted == 0) {
    grid.lo[0] = grid.lo[1] = grid.lo[2] = 0.0;
    grid.hi[0] = grid.hi[1] = grid.hi[2] = -1.0;
    return;
  }
  // Cells one and a half filter spheres wide (a sphere mostly covers one to eight of them), but
  // never so small that the box has 2^20 of them a side.
  const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  grid.cell = std::max(1.5 * width / counted, extent / 1048576.0);
  if (!(grid.cell > 0.0)) grid.cell = 1.0;
  std::copy_n(lo, 3, grid.lo);
  std::copy_n(hi, 3, grid.hi);
  long long entries = 0;
  for (int t = 0; t < n; t++) {
    int* r = &grid.range[6 * static_cast<size_t>(t)];
    const double* b = &grid.box[6 * static_cast<size_t>(t)];
    r[0] = 0;
    r[3] = -1;  // no cells
    if (std::isnan(b[0])) continue;
    long long cells = 1;
    int c[6];
    for (int k = 0; k < 3; k++) {
      c[k] = static_cast<int>(cell_of(grid, k, b[k]));
      c[3 + k] = static_cast<int>(cell_of(grid, k, b[3 + k]));
      cells *= c[3 + k] - c[k] + 1;
    }
    if (cells > kMaxCellsPerTriangle) {
      grid.wide.push_back(t);
      continue;
    }
    std::copy_n(c, 6, r);
    entries += cells;
  }
  unsigned long long buckets = 16;
  while (buckets < static_cast<unsigned long long>(entries)) buckets *= 2;
  grid.mask = buckets - 1;
  grid.start.assign(buckets + 1, 0);
  for (int t = 0; t < n; t++)
    for_each_cell(grid, &grid.range[6 * static_cast<size_t>(t)],
                  [&](unsigned long long b) { grid.start[b + 1]++; });
  for (unsigned long long b = 0; b < buckets; b++) grid.start[b + 1] += grid.start[b];
  grid.entry.resize(entries);
  // Triangles enter in ascending order, so every bucket lists them in list order; start[b]
  // runs to the end of bucket b meanwhile and is moved back one bucket afterwards.
  for (int t = 0; t < n; t++)
    for_each_cell(grid, &grid.range[6 * static_cast<size_t>(t)],
                  [&](unsigned long long b) { grid.entry[grid.start[b]++] = t; });
  std::copy_backward(grid.start.begin(), grid.start.end() - 1, grid.start.end());
  grid.start[0] = 0;
}

int first_touched_triangle(const ContactSurface& s, const TriangleGeometry& geo,
                           const ContactGrid& grid, int i, const double* x, ContactPoint& at) {
  const double* p = &x[3 * static_cast<size_t>(s.node[i] - 1)];
  const int* cell_first = nullptr;
  const int* cell_end = nullptr;
  if (inside_grid(grid, p)) {
    const unsigned long long b =
        bucket_of(grid, cell_of(grid, 0, p[0]), cell_of(grid, 1, p[1]), cell_of(grid, 2, p[2]));
    cell_first = grid.entry.data() + grid.start[b];
    cell_end = grid.entry.data() + grid.start[b + 1];
  }
  const int* wide_first = grid.wide.data();
  const int* wide_end = wide_first + grid.wide.size();
  // The exact test first, then the one that reaches past the edges by the depth: only the
  // triangles the node is near can pass that one, so they are kept from the first pass (in list
  // order) unless there are more than the buffer holds.
  constexpr int kNear = 32;
  int near[kNear];
  ContactPoint near_at[kNear];
  int near_count = 0;
  bool near_complete = true;
  const int* cell = cell_first;
  const int* wide = wide_first;
  // Both lists ascend: merging them visits the candidates in list order.
  int last = -1;
  while (cell != cell_end || wide != wide_end) {
    const bool from_cell = wide == wide_end || (cell != cell_end && *cell < *wide);
    const int t = from_cell ? *cell++ : *wide++;
    if (t == last) continue;  // a triangle whose cells share this bucket is listed more than once
    last = t;
    ContactPoint candidate;
    if (!node_near_triangle(s, geo, i, t, x, candidate)) continue;
    if (projects_into(geo, t, candidate, 0.0)) {
      at = candidate;
      return t;
    }
    if (near_count < kNear) {
      near[near_count] = t;
      near_at[near_count++] = candidate;
    } else {
      near_complete = false;
    }
  }
  if (near_complete) {
    for (int k = 0; k < near_count; k++)
      if (projects_into(geo, near[k], near_at[k], 1.0)) {
        at = near_at[k];
        return near[k];
      }
    return -1;
  }
  cell = cell_first;
  wide = wide_first;
  last = -1;
  while (cell != cell_end || wide != wide_end) {
    const bool from_cell = wide == wide_end || (cell != cell_end && *cell < *wide);
    const int t = from_cell ? *cell++ : *wide++;
    if (t == last) continue;
    last = t;
    if (node_touches_triangle(s, geo, i, t, x, 1.0, at)) return t;
  }
  return -1;
}

}  // namespace quarzel
