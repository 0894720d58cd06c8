/*
 * Meshes a tube from concentric circles of nodes, stored from the outer radius inwards, that are
 * joined into quads and extruded along the length. The half and quarter variants cut the finished
 * tube with keep_half. When a division is below 1 or the counts do not fit, nothing is built but
 * the summary is still printed.
 */
#include <cmath>
#include <cstdio>

#include "model/mesh_primitive.h"

namespace quarzel {

void mesh_hollow_cylinder(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double R = size[0], t = size[1], L = size[2];
  const int da = div[0], dt = div[1], dl = div[2];
  if (da >= 1 && dt >= 1 && dl >= 1 &&
      mesh_counts_fit(4.0 * da * (dt + 1.0) * (dl + 1.0), 4.0 * da * dt * dl, "HOLLOWCYLI")) {
    const int per_ring = 4 * da;  // only once the counts are known to fit an int
    Section section;
    // da counts segments per quarter turn, so nodes fall on both section axes whatever its value.
    const double step = kTwoPi / 4 / da;
    for (int j = 0; j <= dt; ++j) {
      const double r = R - j * t / dt;
      for (int k = 0; k < per_ring; ++k) {
        add_section_node(section, r * std::cos(k * step), r * std::sin(k * step));
      }
    }
    // The modulo closes the circle: with da = 2 a ring has 8 nodes, and the quad at k = 7, j = 0
    // is 16, 8, 1, 9, returning to the first node of each ring.
    auto node = [&](int k, int j) { return 1 + k % per_ring + per_ring * j; };
    for (int j = 0; j < dt; ++j) {
      for (int k = 0; k < per_ring; ++k) {
        add_section_quad(section, node(k, j + 1), node(k, j), node(k + 1, j), node(k + 1, j + 1));
      }
    }
    extrude_section(section, L, dl, mesh);
  }
  std::printf("HOLLOWCYLI:");
  std::printf("Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
  std::printf("da=%d,dt=%d,dl=%d,", da, dt, dl);
  std::printf("R=%.3e,t=%.3e,L=%.3e\n", R, t, L);
}

void mesh_half_hollow_cylinder(const double size[6], const int div[6], PartMesh& mesh) {
  mesh_hollow_cylinder(size, div, mesh);
  keep_half(mesh, false);
  std::printf("  HALF_HOLLOWCYLI\n");
  std::printf("  Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
}

void mesh_quarter_hollow_cylinder(const double size[6], const int div[6], PartMesh& mesh) {
  mesh_hollow_cylinder(size, div, mesh);
  keep_half(mesh, true);
  std::printf("  QUART_HOLLOWCYLI\n");
  std::printf("  Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
}

}  // namespace quarzel
