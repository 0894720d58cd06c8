/*
 * Sums face normals into a sign per node component, and picks one node for each load, both from
 * the coordinates in the shared store. Loads are matched either by a scan of the nodes or through
 * a list sorted by x that is built once per call. Both routes decide with force_matches and take
 * the lowest number, so they agree on the node.
 */
#include "model/node_directions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "model/model_store.h"

namespace quarzel {

namespace {

const double kPointTol = 1e-7;

// The normal is left unnormalised, so larger faces weigh more in the sum. Numbers in nodes start
// at 1, hence the - 1, while face holds corners counted from 0.
void add_face_normal(const int* nodes, const int* face, int corners) {
  const double* p0 = &node_xyz[3 * (nodes[face[0]] - 1)];
  const double* p1 = &node_xyz[3 * (nodes[face[1]] - 1)];
  // n = (P1 - P0) x (P3 - P0) on a quadrilateral, (P1 - P0) x (P2 - P0) on a triangle.
  const double* p2 = &node_xyz[3 * (nodes[face[corners == 4 ? 3 : 2]] - 1)];
  const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  for (int k = 0; k < corners; ++k) {
    double* d = &node_n_dir[3 * (nodes[face[k]] - 1)];
    for (int c = 0; c < 3; ++c) d[c] += n[c];
  }
}

bool node_matches_point(int n, const ApplyForce& f) {
  const double* x = &node_xyz[3 * n];
  return std::fabs(x[0] - f.point[0]) < kPointTol && std::fabs(x[1] - f.point[1]) < kPointTol &&
         std::fabs(x[2] - f.point[2]) < kPointTol;
}

bool node_in_area(int n, const ApplyForce& f) {
  const double* x = &node_xyz[3 * n];
  for (int c = 0; c < 3; ++c) {
    // Written as a negated test so that a NaN coordinate or bound fails it and the node is
    // rejected.
    if (!(x[c] - f.area[2 * c] > -kPointTol && x[c] - f.area[2 * c + 1] < kPointTol)) return false;
  }
  return true;
}

bool force_matches(int n, const ApplyForce& f) {
  if (f.type == ForceType::node) return node_matches_point(n, f);
  if (f.type == ForceType::area) return node_in_area(n, f);
  return false;
}

int first_node_by_scan(const ApplyForce& f) {
  for (int n = 0; n < point_num; ++n) {
    if (force_matches(n, f)) return n;
  }
  return 0;
}

// Nodes sorted by x: each force then tests only the nodes of its x slab (widened beyond the
// tolerance so that rounding in the comparison can never drop a qualifying node).
struct NodesByX {
  std::vector<int> order;
  std::vector<double> x;
};

NodesByX sort_nodes_by_x() {
  NodesByX s;
  s.order.resize(point_num);
  std::iota(s.order.begin(), s.order.end(), 0);
  std::stable_sort(s.order.begin(), s.order.end(),
                   [](int a, int b) { return node_xyz[3 * a] < node_xyz[3 * b]; });
  s.x.resize(point_num);
  for (int i = 0; i < point_num; ++i) s.x[i] = node_xyz[3 * s.order[i]];
  return s;
}

int first_node_in_slab(const NodesByX& s, const ApplyForce& f) {
  const double lo = f.type == ForceType::node ? f.point[0] : f.area[0];
  const double hi = f.type == ForceType::node ? f.point[0] : f.area[1];
  if (!std::isfinite(lo) || !std::isfinite(hi)) return first_node_by_scan(f);
  // At a bound of 1000 this gives 2e-7 + 1e-9 = 2.01e-7, wider than the 1e-7 the exact test
  // allows.
  const double margin = 2 * kPointTol + 1e-12 * std::max(std::fabs(lo), std::fabs(hi));
  const auto first = std::lower_bound(s.x.begin(), s.x.end(), lo - margin);
  const auto last = std::upper_bound(first, s.x.end(), hi + margin);
  int best = -1;
  for (auto it = first; it != last; ++it) {
    const int n = s.order[it - s.x.begin()];
    // The slab runs in x order, so all of it is searched for the smallest number: matches 7, 2, 5
    // give 2. Numbers above the best so far skip the geometry test.
    if ((best < 0 || n < best) && force_matches(n, f)) best = n;
  }
  return best < 0 ? 0 : best;
}

// A NaN coordinate would break the strict ordering that the sort and the binary searches rely on,
// so force_point then uses the scan.
bool coordinates_finite() {
  for (int i = 0; i < 3 * point_num; ++i) {
    if (!std::isfinite(node_xyz[i])) return false;
  }
  return true;
}

}  // namespace

void fem_node_n_dir() {
  std::printf("fem_node_n_dir\n");
  std::printf("element_type=%d\n", code_number(element_type));
  node_n_dir.assign(3 * static_cast<std::size_t>(point_num), 0.0);
  if (element_type == ElementType::hexa8) {
    for (int e = 0; e < element_num; ++e) {
      for (const auto& face : hex_face) add_face_normal(&ele_node[8 * e], face, 4);
    }
  } else if (element_type == ElementType::tetra4) {
    for (int e = 0; e < element_num; ++e) {
      for (const auto& face : tet_face) add_face_normal(&ele_node[4 * e], face, 3);
    }
  }
  for (double& c : node_n_dir) {
    // -0.02 becomes -1 and 0.5 becomes 1; the test keeps an exact zero from being divided by
    // itself.
    if (std::fabs(c) > 0) c = c / std::fabs(c);
  }
}

void force_point() {
  // A few forces are cheaper to scan for than to sort the nodes for.
  const bool use_index = force_num > 4 && point_num > 1000 && coordinates_finite();
  NodesByX sorted;
  if (use_index) sorted = sort_nodes_by_x();
  for (int i = 0; i < force_num; ++i) {
    ApplyForce& f = force[i];
    f.node = use_index ? first_node_in_slab(sorted, f) : first_node_by_scan(f);
  }
}

}  // namespace quarzel
