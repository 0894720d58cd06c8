/*
 * Builds each section as a grid of db by dh quadrilaterals and extrudes it along z into dl layers.
 * Section nodes must be added with i running inside j, because the quadrilaterals compute their
 * node numbers instead of looking them up. Both meshers empty the mesh first, so refused divisions
 * or counts leave no elements.
 */
#include <cstdio>

#include "model/mesh_primitive.h"

namespace quarzel {

// Section grid node (i, j), 0 <= i <= db, 0 <= j <= dh, is section node 1 + i + (db + 1) * j.
static void add_grid_quads(Section& section, int db, int dh) {
  for (int j = 0; j < dh; ++j) {
    for (int i = 0; i < db; ++i) {
      const int n = 1 + i + (db + 1) * j;
      // With db = 2, cell i = 0, j = 1 has n = 4 and gives nodes 4, 5, 8, 7.
      add_section_quad(section, n, n + 1, n + 1 + (db + 1), n + (db + 1));
    }
  }
}

void mesh_rect(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double b = size[0], h = size[1], L = size[2];
  const int db = div[0], dh = div[1], dl = div[2];
  if (db < 1 || dh < 1 || dl < 1) return;
  if (!mesh_counts_fit((db + 1.0) * (dh + 1.0) * (dl + 1.0), 1.0 * db * dh * dl, "RECT")) return;
  Section section;
  for (int j = 0; j <= dh; ++j) {
    for (int i = 0; i <= db; ++i) add_section_node(section, i * b / db, j * h / dh);
  }
  add_grid_quads(section, db, dh);
  extrude_section(section, L, dl, mesh);
}

void mesh_trapezoid(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double b1 = size[0], t = size[1], b2 = size[2], h = size[3], L = size[4];
  const int db = div[0], dh = div[1], dl = div[2];
  const bool fits =
      db >= 1 && dh >= 1 && dl >= 1 &&
      mesh_counts_fit((db + 1.0) * (dh + 1.0) * (dl + 1.0), 1.0 * db * dh * dl, "TRAPEZOID");
  if (fits) {
    Section section;
    for (int j = 0; j <= dh; ++j) {
      for (int i = 0; i <= db; ++i) {
        // Blends the bottom edge, 0 to b1, with the top edge, t to t + b2, by row height. For b1 =
        // 4, t = 1, b2 = 2 and db = dh = 2, the middle row runs from 0.5 to 3.5.
        const double x = ((dh - j) * i * b1 / db + j * (t + i * b2 / db)) / dh;
        add_section_node(section, x, j * h / dh);
      }
    }
    add_grid_quads(section, db, dh);
    extrude_section(section, L, dl, mesh);
  }
  std::printf("TRAPEZOID:");
  std::printf("Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
  std::printf("db=%d,dh=%d,dl=%d,", db, dh, dl);
  std::printf("b1=%.3e,b2=%.3e,h=%.3e,t=%.3e,L=%.3e\n", b1, b2, h, t, L);
}

}  // namespace quarzel
