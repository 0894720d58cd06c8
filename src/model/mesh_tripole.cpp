#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "model/mesh_primitive.h"

namespace quarzel {

namespace {

// Section points of the triangle lie on a lattice of steps B / (6n) and C / (6n): corners of
// the sub-triangles at multiples of 6, edge midpoints of 3 and centroids of 2. Merging nodes
// by lattice position is exact.
struct TriangleLattice {
  Section section;
  std::map<std::pair<int, int>, int> node_at;
  double Bx, Cx, Cy;
  int n;

  int node(int a, int b) {
    auto [it, added] = node_at.try_emplace({a, b}, 0);
    if (added) {
      const double s = 6.0 * n;
      it->second = add_section_node(section, (a * Bx + b * Cx) / s, b * Cy / s);
    }
    return it->second;
  }

  // Sub-triangle of lattice corners v0, v1, v2 (in steps of 6), anticlockwise in the lattice:
  // three quadrilaterals by its centroid and edge midpoints. clockwise turns them over when the
  // triangle itself is clockwise in the plane.
  void add_sub_triangle(const int v[3][2], bool clockwise) {
    auto mid = [&](int i, int j) { return node(3 * (v[i][0] + v[j][0]), 3 * (v[i][1] + v[j][1])); };
    const int p0 = node(6 * v[0][0], 6 * v[0][1]);
    const int p1 = node(6 * v[1][0], 6 * v[1][1]);
    const int p2 = node(6 * v[2][0], 6 * v[2][1]);
    const int m01 = mid(0, 1), m12 = mid(1, 2), m20 = mid(2, 0);
    const int g = node(2 * (v[0][0] + v[1][0] + v[2][0]), 2 * (v[0][1] + v[1][1] + v[2][1]));
    const int quads[3][4] = {{p0, m01, g, m20}, {m01, p1, m12, g}, {m20, g, m12, p2}};
    for (const auto& q : quads) {
      if (clockwise) {
        add_section_quad(section, q[0], q[3], q[2], q[1]);
      } else {
        add_section_quad(section, q[0], q[1], q[2], q[3]);
      }
    }
  }
};

}  // namespace

void mesh_tripole(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double b1 = size[0], b2 = size[2], L = size[3];
  const double ang = size[1] / 180.0 * kMeshPi;
  const int db = div[0], dl = div[1];
  const int n = db / 2;
  std::printf("TRIPOLE:");
  std::printf("db=%d,dl=%d,", db, dl);
  std::printf("b1=%.3e,b2=%.3e,ANG=%.3e,L=%.3e\n", b1, b2, ang, L);
  if (n < 1 || dl < 1) return;
  const double section_nodes = 3.0 * n * n + 3.0 * n + 1;
  if (!mesh_counts_fit(section_nodes * (dl + 1.0), 3.0 * n * n * dl, "TRIPOLE")) return;
  TriangleLattice lattice{{}, {}, b1, b2 * std::cos(ang), b2 * std::sin(ang), n};
  const double turn = lattice.Bx * lattice.Cy;
  if (turn == 0.0) {
    std::printf(
        "TRIPOLE: the corners are on one line (b1=%.3e, b2=%.3e, ANG=%.3e); the part gets "
        "no elements\n",
        b1, b2, ang);
    return;
  }
  const bool clockwise = turn < 0.0;
  // Row k from A: the sub-triangles pointing like the section at lattice (i, k - i), then the
  // ones pointing the other way in the gaps between them.
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i <= k; ++i) {
      const int u = i, v = k - i;
      const int up[3][2] = {{u, v}, {u + 1, v}, {u, v + 1}};
      lattice.add_sub_triangle(up, clockwise);
    }
    for (int i = 0; i < k; ++i) {
      const int u = i, v = k - 1 - i;
      const int down[3][2] = {{u + 1, v}, {u + 1, v + 1}, {u, v + 1}};
      lattice.add_sub_triangle(down, clockwise);
    }
  }
  extrude_section(lattice.section, L, dl, mesh);
}

}  // namespace quarzel
