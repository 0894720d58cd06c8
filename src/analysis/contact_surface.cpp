#include "analysis/contact_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/outside_faces.h"
#include "model/explicit_tables.h"
#include "model/mesh_import.h"
#include "model/mesh_parts.h"
#include "model/model_store.h"
#include "model/node_join.h"
#include "model/part_creation.h"
#include "model/report.h"

namespace quarzel {

namespace {

constexpr double kRegionTol = 1e-6;
constexpr double kMatchTol = 1e-6;
constexpr int kVolPartType = 13;

// Candidate surface nodes (1-based) with the part of each, in the order they are found.
struct Candidates {
  std::vector<int> node;
  std::vector<int> part;
  void add(int n, int p) {
    node.push_back(n);
    part.push_back(p);
  }
};

int faces_per_element() {
  return element_type == ElementType::hexa8 ? 6 : 4;
}
int face_corners() {
  return element_type == ElementType::hexa8 ? 4 : 3;
}
int triangles_per_face() {
  return element_type == ElementType::hexa8 ? 2 : 4;
}

// Corner nodes of every element face, element by element in face-table order.
std::vector<int> element_face_corners() {
  const int npe = nodes_per_element(), fpe = faces_per_element(), corners = face_corners();
  std::vector<int> nodes(static_cast<size_t>(element_num) * fpe * corners);
  size_t at = 0;
  for (int e = 0; e < element_num; e++) {
    const int* en = &ele_node[static_cast<size_t>(e) * npe];
    for (int f = 0; f < fpe; f++)
      for (int c = 0; c < corners; c++)
        nodes[at++] = en[element_type == ElementType::hexa8 ? hex_face[f][c] : tet_face[f][c]];
  }
  return nodes;
}

void hexa_candidates(const std::vector<int>& corners, const std::vector<unsigned char>& outside,
                     Candidates& out) {
  // A node is added once for each outside face that holds it: a lone hexahedron with six outside
  // faces gives 24 entries for its 8 nodes. unique_candidates removes the repeats later.
  int count = 0;
  for (size_t f = 0; f < outside.size(); f++) {
    if (!outside[f]) continue;
    count++;
    const int part_of = p_ele_part_id[f / 6];
    for (int c = 0; c < 4; c++) out.add(corners[4 * f + c], part_of);
  }
  std::printf("ccc=%d\n", count);
  std::printf("Nnode_s=%d\n", static_cast<int>(out.node.size()));
}

// Model nodes of all elements of part p.
std::vector<unsigned char> nodes_of_part(int p) {
  const int npe = nodes_per_element();
  std::vector<unsigned char> in_part(point_num, 0);
  for (int e = 0; e < element_num; e++) {
    if (p_ele_part_id[e] != p) continue;
    for (int c = 0; c < npe; c++) in_part[ele_node[static_cast<size_t>(e) * npe + c] - 1] = 1;
  }
  return in_part;
}

// The nodes of the part within kMatchTol on every axis of each point (1-based): those of point q
// are match[first[q - 1] .. first[q] - 1], ascending. Every node of the part at a surface point
// is a surface node, so two nodes at one place (a crack meshed with doubled points) both are.
struct PointMatches {
  std::vector<int> first;
  std::vector<int> node;
};

PointMatches match_points_to_part(const std::vector<double>& points, int part_index) {
  const int count = static_cast<int>(points.size() / 3);
  const std::vector<unsigned char> in_part = nodes_of_part(part_index);
  NodeIndex index;
  clear_node_index(
      index, 3.5 * kMatchTol);  // |dx|+|dy|+|dz| < 3.5 tol holds every pair within tol per axis
  insert_node_group(index, 1, point_num, node_xyz.data());
  std::vector<NodeMatch> pairs;
  find_node_matches(index, node_xyz.data(), points.data(), count, pairs);
  // The index covers the nodes of all parts and its search distance is wider than the tolerance,
  // so each pair is tested again per axis and nodes of other parts are dropped.
  auto near = [&](const NodeMatch& m) {
    const double* x = &node_xyz[3 * static_cast<size_t>(m.p - 1)];
    const double* y = &points[3 * static_cast<size_t>(m.q - 1)];
    bool close = in_part[m.p - 1] != 0;
    for (int c = 0; c < 3; c++) close = close && std::fabs(x[c] - y[c]) <= kMatchTol;
    return close;
  };
  pairs.erase(
      std::remove_if(pairs.begin(), pairs.end(), [&](const NodeMatch& m) { return !near(m); }),
      pairs.end());
  // Grouping the pairs by point lets the matches of one point form a single range of out.node.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const NodeMatch& a, const NodeMatch& b) { return a.q < b.q; });
  PointMatches out;
  out.first.assign(count + 1, 0);
  // Counts go in at the 1-based q and are then summed. Three points with 1, 0 and 2 matches give
  // 0, 1, 0, 2 and then 0, 1, 1, 3, so point 2 has the empty range 1 to 1.
  for (const NodeMatch& m : pairs) {
    out.first[m.q]++;
    out.node.push_back(m.p);
  }
  for (int q = 0; q < count; q++) out.first[q + 1] += out.first[q];
  return out;
}

// The surface elements of a tetrahedral part's volume-mesh file, their points placed like the
// part and matched to its nodes. A file that cannot be read gives no surface.
bool volume_part_candidates(int part_index, Candidates& out) {
  const PartInfo& p = part[part_index];
  VolFile vol;
  if (!read_vol_file(p.parent, vol)) return true;
  std::vector<double> points(vol.node_xyz);
  for (double& x : points) x *= p.unit_scale;
  place_part_points(p, points.data(), vol.Nnode);
  const PointMatches match = match_points_to_part(points, part_index);
  for (int n : vol.surface_node) {
    if (match.first[n - 1] == match.first[n]) {
      report_error(
          "ERROR: contact surface: %s: surface point %d (%.6e, %.6e, %.6e) matches no "
          "node of part %s; reload the model\n",
          p.parent, n, points[3 * (n - 1)], points[3 * (n - 1) + 1], points[3 * (n - 1) + 2],
          p.name);
      return false;
    }
    for (int k = match.first[n - 1]; k < match.first[n]; k++) out.add(match.node[k], part_index);
  }
  return true;
}

// The six nodes of every outside face of the imported parts' elements: the face's corners and
// its three edge nodes, which make up the middle one of its four triangles.
void imported_part_candidates(const std::vector<unsigned char>& imported,
                              const std::vector<unsigned char>& outside, Candidates& out) {
  for (int e = 0; e < element_num; e++) {
    const int p = p_ele_part_id[e];
    if (p < 0 || p >= static_cast<int>(imported.size()) || !imported[p]) continue;
    const int* en = &ele_node[static_cast<size_t>(e) * nodes_per_element()];
    for (int f = 0; f < 4; f++) {
      if (!outside[static_cast<size_t>(e) * 4 + f]) continue;
      for (int c = 0; c < 3; c++) out.add(en[tet_face[f][c]], p);
      for (int c = 0; c < 3; c++) out.add(en[tet10_face_tri[f][3][c]], p);
    }
  }
}

bool tetra10_candidates(const std::vector<unsigned char>& outside, Candidates& out) {
  std::vector<unsigned char> has_elements(part.size(), 0);
  for (int e = 0; e < element_num; e++)
    if (p_ele_part_id[e] >= 0 && p_ele_part_id[e] < static_cast<int>(part.size()))
      has_elements[p_ele_part_id[e]] = 1;
  std::vector<unsigned char> imported(part.size(), 0);
  for (int i = 0; i < std::min(part_num, static_cast<int>(part.size())); i++) {
    imported[i] = has_elements[i] && is_imported_part_type(part[i].part_type);
    if (part[i].part_type != kVolPartType || !has_elements[i]) continue;
    if (!volume_part_candidates(i, out)) return false;
  }
  imported_part_candidates(imported, outside, out);
  return true;
}

// Each node once, in ascending number, with the part of its first entry.
Candidates unique_candidates(const Candidates& all) {
  // Indices are sorted instead of the entries, and stably, so that equal nodes stay in the order
  // found. Nodes 7, 3, 7 with parts 0, 0, 1 become 3 and 7, both with part 0.
  std::vector<int> order(all.node.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return all.node[a] < all.node[b]; });
  Candidates unique;
  for (int i : order)
    if (unique.node.empty() || unique.node.back() != all.node[i])
      unique.add(all.node[i], all.part[i]);
  std::printf("Unique Nnode_s=%d, %d\n", static_cast<int>(unique.node.size()),
              static_cast<int>(all.node.size()));
  return unique;
}

bool within(double v, double lo, double hi) {
  return lo - kRegionTol <= v && v <= hi + kRegionTol;
}

// 0, 1, 2 for "round_x", "round_y", "round_z"; -1 for any other name.
int round_axis(const ElementContact& c) {
  const char* n = c.region_name;
  if (std::strncmp(n, "round_", 6) != 0 || n[7] != '\0' || n[6] < 'x' || n[6] > 'z') return -1;
  return n[6] - 'x';
}

bool in_region(const ElementContact& c, const double* x) {
  // An area region holds a low and a high bound per axis. A round region holds a centre r[0..2], a
  // radius range r[3..4] and a range r[5..6] of the offset from the centre along its axis. With
  // round_z, centre 0, radii 4 to 6 and offsets 0 to 1, the point (3, 4, 0.5) has radius 5 and is
  // inside.
  const double* r = c.region;
  if (c.region_kind == 1)
    return within(x[0], r[0], r[1]) && within(x[1], r[2], r[3]) && within(x[2], r[4], r[5]);
  // regions_known must have passed: an axis of -1 would index before the start of x and r.
  const int axis = round_axis(c);
  // The two axes across the cylinder, taken cyclically: for round_y, axis is 1, b is 2 and d is 0.
  const int b = (axis + 1) % 3, d = (axis + 2) % 3;
  const double rad = std::sqrt((x[b] - r[b]) * (x[b] - r[b]) + (x[d] - r[d]) * (x[d] - r[d]));
  return within(rad, r[3], r[4]) && within(x[axis] - r[axis], r[5], r[6]);
}

void print_region(int i, const ElementContact& c) {
  const double* r = c.region;
  if (c.region_kind == 1)
    std::printf("%d: %.3e, %.3e, %.3e, %.3e, %.3e, %.3e\n", i, r[0], r[1], r[2], r[3], r[4], r[5]);
  else
    std::printf("%d: %.3e, %.3e, %.3e, %.3e, %.3e, %.3e, %.3e\n", i, r[0], r[1], r[2], r[3], r[4],
                r[5], r[6]);
}

// Every candidate inside a region joins the contact nodes once, however many regions hold it.
void select_region_nodes(const Candidates& unique, ContactSurface& s) {
  // Marks are kept per candidate, not per node number. Nodes are appended region by region,
  // ascending within each region, and the contact forces are later summed in this order. Without
  // contact records no node is picked, and so no triangle either.
  std::vector<unsigned char> taken(unique.node.size(), 0);
  for (int i = 0; i < element_contact_num; i++) {
    const ElementContact& c = element_contact_def[i];
    print_region(i, c);
    for (size_t k = 0; k < unique.node.size(); k++) {
      if (taken[k] || !in_region(c, &node_xyz[3 * static_cast<size_t>(unique.node[k] - 1)]))
        continue;
      taken[k] = 1;
      s.node.push_back(unique.node[k]);
      s.node_part.push_back(unique.part[k]);
    }
  }
  std::printf("Nnode_s=%d, %d\n", s.node_count(), static_cast<int>(unique.node.size()));
}

const int* face_triangle(int t) {
  return element_type == ElementType::hexa8 ? hex_face_tri[t] : tet10_face_tri[t / 4][t % 4];
}

void select_triangles(const std::vector<unsigned char>& outside, ContactSurface& s) {
  // One array answers both whether a node was picked and which part it carries, which relies on
  // the parts of picked nodes being 0 or more.
  std::vector<int> part_of(point_num, -1);  // part of each contact node, -1 for the others
  for (int i = 0; i < s.node_count(); i++) part_of[s.node[i] - 1] = s.node_part[i];
  const int npe = nodes_per_element(), fpe = faces_per_element(), tpf = triangles_per_face();
  for (int e = 0; e < element_num; e++) {
    const int* en = &ele_node[static_cast<size_t>(e) * npe];
    for (int t = 0; t < fpe * tpf; t++) {
      // The flag belongs to the whole face: triangle 5 of hexahedron 2 is on face 5 / 2 = 2 and
      // reads flag 2 * 6 + 2 = 14.
      if (!outside[static_cast<size_t>(e) * fpe + t / tpf]) continue;
      const int* local = face_triangle(t);
      const int a = en[local[0]] - 1, b = en[local[1]] - 1, c = en[local[2]] - 1;
      if (part_of[a] < 0 || part_of[b] < 0 || part_of[c] < 0) continue;
      s.tri.insert(s.tri.end(), {e, t});
      // The part is the one recorded for corner c, which for a node shared between parts is that
      // of its first candidate entry. Under scope 1 the search compares it with the part of the
      // contact node.
      s.tri_part.push_back(part_of[c]);
      s.tri_node.insert(s.tri_node.end(), {a, b, c});
    }
  }
  std::printf("N_tri=%d, %d\n", s.tri_count(), element_num * fpe * tpf);
  std::printf("\n");
}

bool regions_known() {
  for (int i = 0; i < element_contact_num; i++) {
    const ElementContact& c = element_contact_def[i];
    if (c.region_kind == 1 || (c.region_kind == 2 && round_axis(c) >= 0)) continue;
    report_error(
        "ERROR: ELEMENT_CONTACT record %d (%s): region \"%s\" is none of area, round_x, "
        "round_y, round_z; the explicit analysis is not run\n",
        i + 1, c.name, c.region_name);
    return false;
  }
  return true;
}

// The first record's parameters act for every contact: a penalty and a depth limit above 0, a
// damping ratio and a friction coefficient not below 0, all finite.
bool parameters_usable() {
  if (element_contact_num == 0) return true;
  const ElementContact& c = element_contact_def[0];
  const char* what[4] = {"penalty stiffness", "damping ratio", "depth limit",
                         "friction coefficient"};
  for (int k = 0; k < 4; k++) {
    const double v = c.param[k];
    const bool positive = k == 0 || k == 2;
    if (std::isfinite(v) && (positive ? v > 0.0 : v >= 0.0)) continue;
    report_error(
        "ERROR: ELEMENT_CONTACT record 1 (%s): %s %s = %g must be %s; the explicit "
        "analysis is not run\n",
        c.name, what[k], c.param_expr[k], v, positive ? "above 0" : "0 or more");
    return false;
  }
  return true;
}

}  // namespace

bool build_contact_surface(ContactSurface& s) {
  s = ContactSurface{};
  if (element_type == ElementType::tetra4) {
    report_warning("Element contact is not available for 4-node tetrahedra: no contact surface\n");
    return true;
  }
  if (!regions_known() || !parameters_usable()) return false;
  if (element_contact_num > 0) {
    const ElementContact& first = element_contact_def[0];
    s.param = {first.scope, first.param[0], first.param[1], first.param[2], first.param[3]};
  }
  const std::vector<int> corners = element_face_corners();
  const std::vector<unsigned char> outside = outside_face_flags(corners, face_corners());
  Candidates all;
  if (element_type == ElementType::hexa8) {
    hexa_candidates(corners, outside, all);
  } else if (!tetra10_candidates(outside, all)) {
    return false;
  }
  select_region_nodes(unique_candidates(all), s);
  select_triangles(outside, s);
  return true;
}

}  // namespace quarzel
