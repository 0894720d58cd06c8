/*
 * Computes the signed volume of a four-corner tetrahedron and the unscaled gradients of its volume
 * coordinates. element_tet_geometry turns the model's 1-based connectivity into 0-based corners
 * and gives the same corners to both calculations, so the coefficients belong with the V stored
 * beside them.
 */
#include "fem/tet_geometry.h"

#include <cstddef>

#include "model/model_store.h"

namespace quarzel {

void tet_volume(double* V, const int corner[4], const double* xyz) {
  const double* p0 = &xyz[3 * corner[0]];
  double e[3][3];
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 3; a++) e[k][a] = xyz[3 * corner[k + 1] + a] - p0[a];
  // Swapping two corners flips the sign and four corners in one plane give zero, so V must be
  // nonzero before dividing by 6V. Edges along x, y and z of length 1 give det = 1 and V = 1/6.
  const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                     e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                     e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
  *V = det / 6.0;
}

// For corner k with tet_face[k] = (a, b, c): (x_c - x_a) x (x_b - x_a), which is 6V grad L_k.
void tet_coefficients(double b[4], double c[4], double d[4], const int corner[4],
                      const double* xyz) {
  for (int k = 0; k < 4; k++) {
    const double* pa = &xyz[3 * corner[tet_face[k][0]]];
    const double* pb = &xyz[3 * corner[tet_face[k][1]]];
    const double* pc = &xyz[3 * corner[tet_face[k][2]]];
    const double u[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    const double v[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    b[k] = u[1] * v[2] - u[2] * v[1];
    c[k] = u[2] * v[0] - u[0] * v[2];
    d[k] = u[0] * v[1] - u[1] * v[0];
  }
}

TetGeometry element_tet_geometry(int e, int npe) {
  int corner[4];
  for (int i = 0; i < 4; i++) corner[i] = ele_node[static_cast<std::size_t>(npe) * e + i] - 1;
  TetGeometry g;
  tet_volume(&g.V, corner, node_xyz.data());
  tet_coefficients(g.b, g.c, g.d, corner, node_xyz.data());
  return g;
}

}  // namespace quarzel
