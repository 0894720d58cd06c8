// Geometry of a tetrahedron on four corner nodes: signed volume and the coefficients of the
// linear volume coordinates (dL_k/dx = b[k] / (6V), likewise y with c and z with d).
#pragma once

namespace quarzel {

// V = det[p1 - p0, p2 - p0, p3 - p0] / 6 for 0-based corner node numbers; xyz holds 3 per node.
void tet_volume(double* V, const int corner[4], const double* xyz);

// b, c, d of the four volume coordinates; corner k uses the other corners in tet_face[k] order.
void tet_coefficients(double b[4], double c[4], double d[4], const int corner[4],
                      const double* xyz);

// Volume and coefficients of element e of the model (its first four nodes are the corners;
// npe nodes per element).
struct TetGeometry {
  double V;
  double b[4], c[4], d[4];
};
TetGeometry element_tet_geometry(int e, int npe);

}  // namespace quarzel
