/*
 * Meshes a solid cylinder by bending a square grid of quads into a disc and extruding it along the
 * length. The half and quarter variants build the full cylinder first and then cut it with
 * keep_half, so they share its divisions and its limits. A division below 1 or a failed count
 * check leaves the mesh as clear_part_mesh set it, and the variants still run their cut on it.
 */
#include <cmath>
#include <cstdio>

#include "model/mesh_primitive.h"

namespace quarzel {

// The (2dr + 1) x (2dr + 1) section grid: rows 0 and 2dr and the row ends on the circle, every
// inner row two straight segments from the circle to the centre column.
static Section cylinder_section(double R, int dr) {
  Section section;
  const int n = 2 * dr + 1;
  const double step = kQuarterPi / dr;
  section.xy.assign(2 * static_cast<size_t>(n) * n, 0.0);
  auto set = [&](int i, int j, double x, double y) {
    section.xy[2 * (i + n * j)] = x;
    section.xy[2 * (i + n * j) + 1] = y;
  };
  for (int i = 0; i < n; ++i) {
    // Both angles sweep a quarter turn over 2dr steps, bottom from -135 to -45 degrees and top
    // from 135 to 45, so equal i lies at equal x in both rows.
    const double bottom = -kThreeQuarterPi + i * step;
    const double top = kThreeQuarterPi - i * step;
    set(i, 0, R * std::cos(bottom), R * std::sin(bottom));
    set(i, 2 * dr, R * std::cos(top), R * std::sin(top));
  }
  for (int j = 1; j < 2 * dr; ++j) {
    // Row j starts on the left arc, going clockwise from -135 degrees: with dr = 1, row 1 gives
    // -180 degrees, the point (-R, 0), and y0 = 0.
    const double phi = -kThreeQuarterPi - j * step;
    const double xL = R * std::cos(phi), yL = R * std::sin(phi);
    const double y0 = j * R / dr - R;
    set(dr, j, 0.0, y0);
    for (int i = 0; i < dr; ++i) {
      const double x = (dr - i) * xL / dr;
      const double y = ((dr - i) * yL + i * y0) / dr;
      set(i, j, x, y);
      set(2 * dr - i, j, -x, y);
    }
  }
  for (int j = 0; j < 2 * dr; ++j) {
    for (int i = 0; i < 2 * dr; ++i) {
      // Node numbers are 1-based and the corners run anticlockwise: with dr = 1 the first quad is
      // 1, 2, 5, 4.
      const int q = 1 + i + n * j;
      add_section_quad(section, q, q + 1, q + 1 + n, q + n);
    }
  }
  return section;
}

void mesh_cylinder(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double R = size[0], L = size[1];
  const int dr = div[0], dl = div[1];
  std::printf("CYLI:");
  std::printf("dr=%d,dl=%d,", dr, dl);
  std::printf("R=%e,L=%e\n", R, L);
  if (dr < 1 || dl < 1) return;
  // The counts are formed in double so that large divisions cannot overflow an int before they are
  // checked.
  const double side = 2.0 * dr + 1;
  if (!mesh_counts_fit(side * side * (dl + 1.0), 4.0 * dr * dr * dl, "CYLI")) return;
  extrude_section(cylinder_section(R, dr), L, dl, mesh);
}

void mesh_half_cylinder(const double size[6], const int div[6], PartMesh& mesh) {
  mesh_cylinder(size, div, mesh);
  keep_half(mesh, false);
  std::printf("  HALF_CYLI\n");
  std::printf("  Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
}

void mesh_quarter_cylinder(const double size[6], const int div[6], PartMesh& mesh) {
  mesh_cylinder(size, div, mesh);
  keep_half(mesh, true);
  std::printf("  QUART_CYLI\n");
  std::printf("  Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
}

}  // namespace quarzel
