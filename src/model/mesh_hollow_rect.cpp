/*
 * Builds a straight tube of rectangular cross-section: dt + 1 nested node rings, from the outer
 * face inwards, are joined pair by pair into bands of quadrilaterals, and the finished section is
 * extruded into dl layers. Unusable divisions skip all this and leave the mesh empty, but the
 * parameter lines are printed either way.
 */
#include <cstdio>

#include "model/mesh_primitive.h"

namespace quarzel {

// Ring r: the rectangle of half sides bx, hy with nb segments along x and nh along y, listed
// anticlockwise from its lower-left corner.
static Ring add_rect_ring(Section& section, double bx, double hy, int nb, int nh) {
  Ring ring{{}, {nb, nh, nb, nh}};
  // Each side stops before its end corner, which the next side adds as its first node, so no
  // corner appears twice.
  for (int k = 0; k < nb; ++k)
    ring.node.push_back(add_section_node(section, -bx + 2 * bx * k / nb, -hy));
  for (int k = 0; k < nh; ++k)
    ring.node.push_back(add_section_node(section, bx, -hy + 2 * hy * k / nh));
  for (int k = 0; k < nb; ++k)
    ring.node.push_back(add_section_node(section, bx - 2 * bx * k / nb, hy));
  for (int k = 0; k < nh; ++k)
    ring.node.push_back(add_section_node(section, -bx, hy - 2 * hy * k / nh));
  return ring;
}

void mesh_hollow_rect(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double b = size[0], h = size[1], t = size[2], L = size[3];
  const int db = div[0], dh = div[1], dt = div[2], dl = div[3];
  const bool divided = db >= 1 && dh >= 1 && dt >= 1 && dl >= 1;
  // The innermost ring keeps db - 2 * dt segments along x, so db=4 with dt=2 would leave none.
  if (divided && (2LL * dt >= db || 2LL * dt >= dh)) {
    std::printf(
        "HOLLOWRECT: dt=%d leaves no wall segment for db=%d, dh=%d (2*dt must stay below "
        "both); the part gets no elements\n",
        dt, db, dh);
  } else if (divided &&
             mesh_counts_fit(
                 ((db + 1.0) * (dh + 1.0) - (db - 2.0 * dt - 1) * (dh - 2.0 * dt - 1)) * (dl + 1.0),
                 (1.0 * db * dh - (db - 2.0 * dt) * (dh - 2.0 * dt)) * dl, "HOLLOWRECT")) {
    // For db=6, dh=4, dt=1 the count above gives 35 - 3 = 32 nodes a layer, the sum of rings of 20
    // and 12.
    Section section;
    Ring outer = add_rect_ring(section, b / 2, h / 2, db, dh);
    for (int r = 1; r <= dt; ++r) {
      const double inset = t * r / dt;
      Ring inner = add_rect_ring(section, b / 2 - inset, h / 2 - inset, db - 2 * r, dh - 2 * r);
      add_ring_band(section, outer, inner);
      outer = inner;
    }
    extrude_section(section, L, dl, mesh);
  }
  std::printf("HOLLOWRECT:");
  std::printf("Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
  std::printf("db=%d,dh=%d,dt=%d,dl=%d,", db, dh, dt, dl);
  std::printf("b=%.3e,h=%.3e,t=%.3e,L=%.3e\n", b, h, t, L);
}

}  // namespace quarzel
