/*
 * Assembles plane sections from nodes, quadrilaterals and ring bands, sweeps them along z into
 * hexahedra, and can cut a finished mesh down to its positive side. Section nodes must be added
 * before the quadrilaterals that use their returned numbers. The size check is meant to run before
 * a mesh is built, and its warning uses the part name stored last.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/mesh_primitive.h"
#include "model/report.h"

namespace quarzel {

int add_section_node(Section& section, double x, double y) {
  section.xy.push_back(x);
  section.xy.push_back(y);
  return static_cast<int>(section.xy.size() / 2);
}

void add_section_quad(Section& section, int q0, int q1, int q2, int q3) {
  section.quad.insert(section.quad.end(), {q0, q1, q2, q3});
}

void add_ring_band(Section& section, const Ring& outer, const Ring& inner) {
  const int P = static_cast<int>(outer.node.size());
  const int Q = static_cast<int>(inner.node.size());
  // Index o - 1 is -1 at the first corner; adding P wraps it to the ring's last node.
  auto out = [&](int k) { return outer.node[((k % P) + P) % P]; };
  auto in = [&](int k) { return inner.node[k % Q]; };
  int o = 0;  // outer index of corner k
  int i = 0;  // inner index of corner k
  for (int k = 0; k < 4; ++k) {
    add_section_quad(section, out(o), out(o + 1), in(i), out(o - 1));
    // The corner quadrilaterals take the outer side's first and last segments: of 6 segments, t
    // covers the middle 4, matching the inner side's 4.
    for (int t = 1; t <= outer.side[k] - 2; ++t) {
      add_section_quad(section, out(o + t), out(o + t + 1), in(i + t), in(i + t - 1));
    }
    o += outer.side[k];
    i += outer.side[k] - 2;
  }
}

// Needs an empty mesh, since element node numbers count from the first layer, and dl >= 1, since z
// divides by it.
void extrude_section(const Section& section, double L, int dl, PartMesh& mesh) {
  const int S = static_cast<int>(section.xy.size() / 2);
  const int nquad = static_cast<int>(section.quad.size() / 4);
  mesh.node_xyz.reserve(mesh.node_xyz.size() + 3 * static_cast<size_t>(S) * (dl + 1));
  for (int l = 0; l <= dl; ++l) {
    const double z = l * L / dl;
    for (int s = 0; s < S; ++s) add_local_node(mesh, section.xy[2 * s], section.xy[2 * s + 1], z);
  }
  mesh.ele_node.reserve(mesh.ele_node.size() + 8 * static_cast<size_t>(nquad) * dl);
  for (int l = 0; l < dl; ++l) {
    const int lo = l * S;
    const int up = (l + 1) * S;
    for (int e = 0; e < nquad; ++e) {
      const int* q = &section.quad[4 * e];
      // With S=9, quadrilateral (1, 2, 5, 4) of the lowest layer becomes 10, 1, 4, 13, 11, 2, 5,
      // 14.
      const int hexa[8] = {q[0] + up, q[0] + lo, q[3] + lo, q[3] + up,
                           q[1] + up, q[1] + lo, q[2] + lo, q[2] + up};
      add_local_element(mesh, hexa);
    }
  }
}

void keep_half(PartMesh& mesh, bool also_x) {
  // Starting at 1 keeps the tolerance at 1e-10 or more; an extent of 50 gives 5e-9.
  double extent = 1.0;
  for (double c : mesh.node_xyz) extent = std::max(extent, std::fabs(c));
  const double tol = 1.0 / 1e10 * extent;
  // 0 marks a dropped node, so kept nodes number from 1.
  std::vector<int> new_number(mesh.Nnode1, 0);
  std::vector<double> kept_xyz;
  int kept = 0;
  for (int n = 0; n < mesh.Nnode1; ++n) {
    const double* p = &mesh.node_xyz[3 * n];
    if (p[1] > -tol && (!also_x || p[0] > -tol)) {
      new_number[n] = ++kept;
      kept_xyz.insert(kept_xyz.end(), p, p + 3);
    }
  }
  std::vector<int> kept_elements;
  int kept_elem = 0;
  for (int e = 0; e < mesh.Nelem1; ++e) {
    const int* h = &mesh.ele_node[8 * e];
    if (std::all_of(h, h + 8, [&](int n) { return new_number[n - 1] > 0; })) {
      for (int k = 0; k < 8; ++k) kept_elements.push_back(new_number[h[k] - 1]);
      ++kept_elem;
    }
  }
  mesh.node_xyz.swap(kept_xyz);
  mesh.ele_node.swap(kept_elements);
  mesh.Nnode1 = kept;
  mesh.Nelem1 = kept_elem;
}

namespace {
std::string meshed_part = "part";
}

void name_meshed_part(const char* file, const char* part) {
  meshed_part = std::string(file) + ": part " + part;
}

bool mesh_counts_fit(double nodes, double elements, const char* type) {
  // Three coordinates per node and eight entries per element must stay within int indices; 1e9
  // elements exceed the limit of 268435455.
  if (nodes >= 0 && elements >= 0 && nodes <= INT_MAX / 3 && elements <= INT_MAX / 8) return true;
  report_warning(
      "WARNING: %s (%s): the divisions give too many nodes or elements; the part gets no "
      "elements\n",
      meshed_part.c_str(), type);
  return false;
}

}  // namespace quarzel
