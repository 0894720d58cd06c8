/*
 * Meshes a square block with a round hole by laying concentric rings of section nodes from the
 * square inwards to the circle, joining neighbours with bands of quads and extruding the result.
 * Each ring has two segments fewer per side than the one outside it, and every ring starts at its
 * lower-left corner and runs anticlockwise, so the sides of neighbouring rings correspond. The
 * arch variants mesh the whole block before keep_half cuts it.
 */
#include <cmath>
#include <cstdio>

#include "model/mesh_primitive.h"

namespace quarzel {

// Ring a < dt: n = dr + dt - a; the lower-left half side runs from the corner (c, c2) to the
// bottom midpoint (0, m) and its seven images under the square's symmetries close the ring.
static Ring add_square_ring(Section& section, double W, double R, int dt, int dr, int a) {
  const int n = dr + dt - a;
  // Corner and side midpoint move separately from square to circle, so the sides bulge gradually.
  // With W = 4, R = 1, dt = 2 and a = 1, the corner is at about -1.354 but the midpoint is at
  // -1.5.
  const double c = ((dt - a) * (-W / 2) + a * (-R * std::cos(kQuarterPi))) / dt;
  const double c2 = ((dt - a) * (-W / 2) + a * (-R * std::sin(kQuarterPi))) / dt;
  const double m = ((dt - a) * (-W / 2) + a * (-R)) / dt;
  std::vector<double> hx(n + 1), hy(n + 1);
  for (int k = 0; k <= n; ++k) {
    hx[k] = (n - k) * c / n;
    hy[k] = ((n - k) * c2 + k * m) / n;
  }
  Ring ring{{}, {2 * n, 2 * n, 2 * n, 2 * n}};
  auto add = [&](double x, double y) { ring.node.push_back(add_section_node(section, x, y)); };
  // Each of the eight runs leaves out its last point, because the next run begins there; including
  // it would put duplicate nodes in the ring, which must hold exactly 8n.
  for (int k = 0; k < n; ++k) add(hx[k], hy[k]);
  for (int k = 0; k < n; ++k) add(-hx[n - k], hy[n - k]);
  for (int k = 0; k < n; ++k) add(-hy[k], hx[k]);
  for (int k = 0; k < n; ++k) add(-hy[n - k], -hx[n - k]);
  for (int k = 0; k < n; ++k) add(-hx[k], -hy[k]);
  for (int k = 0; k < n; ++k) add(hx[n - k], -hy[n - k]);
  for (int k = 0; k < n; ++k) add(hy[k], -hx[k]);
  for (int k = 0; k < n; ++k) add(hy[n - k], hx[n - k]);
  return ring;
}

// The hole: 8 dr nodes on the circle, the boundary nodes of a cylinder section of the same R, dr.
static Ring add_circle_ring(Section& section, double R, int dr) {
  Ring ring{{}, {2 * dr, 2 * dr, 2 * dr, 2 * dr}};
  // Starting at -135 degrees puts the first node opposite the square's lower-left corner; any
  // other start would twist the last band.
  const double step = kQuarterPi / dr;
  for (int k = 0; k < 8 * dr; ++k) {
    const double angle = -kThreeQuarterPi + k * step;
    ring.node.push_back(add_section_node(section, R * std::cos(angle), R * std::sin(angle)));
  }
  return ring;
}

static void build_cylinder_to_rect(double W, double R, double L, int dt, int dr, int dl,
                                   PartMesh& mesh) {
  clear_part_mesh(mesh);
  if (dt < 1 || dr < 1 || dl < 1) return;
  // At R = W/2 the hole would touch the side midpoints and leave elements of no thickness there.
  // The negated form also rejects NaN.
  if (!(R > 0.0 && R < W / 2)) {
    std::printf(
        "CYLI2RECT: the hole radius R=%.3e must lie between 0 and W/2=%.3e; the part gets "
        "no elements\n",
        R, W / 2);
    return;
  }
  // The section counts are those of a full square grid minus the part inside the hole. With dr =
  // dt = 1 this gives 25 - 1 = 24 nodes, matching rings of 16 and 8, and 4 * (4 - 1) = 12 quads.
  const double reach = 1.0 * dr + dt, outer = 2.0 * reach + 1, inner = 2.0 * dr - 1;
  if (!mesh_counts_fit((outer * outer - inner * inner) * (dl + 1.0),
                       4.0 * (reach * reach - 1.0 * dr * dr) * dl, "CYLI2RECT")) {
    return;
  }
  Section section;
  Ring ring = add_square_ring(section, W, R, dt, dr, 0);
  for (int a = 1; a <= dt; ++a) {
    Ring inner_ring =
        a < dt ? add_square_ring(section, W, R, dt, dr, a) : add_circle_ring(section, R, dr);
    add_ring_band(section, ring, inner_ring);
    // The inner ring becomes the outer one of the next band, so adjoining bands share its nodes
    // instead of creating them twice.
    ring = inner_ring;
  }
  extrude_section(section, L, dl, mesh);
}

static void print_cylinder_to_rect(double W, double R, double L, const int div[6],
                                   const PartMesh& mesh) {
  std::printf("CYLI2RECT:");
  std::printf("Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
  std::printf("dr=%d,dt=%d,dl=%d,", div[1], div[0], div[2]);
  std::printf("R=%.3e,W=%.3e,L=%.3e\n", R, W, L);
}

void mesh_cylinder_to_rect(const double size[6], const int div[6], PartMesh& mesh) {
  build_cylinder_to_rect(size[0], size[1], size[2], div[0], div[1], div[2], mesh);
  print_cylinder_to_rect(size[0], size[1], size[2], div, mesh);
}

void mesh_arch(const double size[6], const int div[6], PartMesh& mesh) {
  mesh_cylinder_to_rect(size, div, mesh);
  keep_half(mesh, false);
  std::printf("  ARCH\n");
  std::printf("  Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
}

void mesh_half_arch(const double size[6], const int div[6], PartMesh& mesh) {
  // Here size[0] is half the block's width, so the hole radius must stay below size[0] itself. The
  // printed W is the doubled value.
  const double W = 2 * size[0];
  build_cylinder_to_rect(W, size[1], size[2], div[0], div[1], div[2], mesh);
  print_cylinder_to_rect(W, size[1], size[2], div, mesh);
  keep_half(mesh, true);
  std::printf("  HALF_ARCH\n");
  std::printf("  Nelem1=%d,Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
}

}  // namespace quarzel
