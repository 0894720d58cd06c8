#include <cmath>

#include "fem/element_matrices.h"
#include "fem/small_dense.h"
#include "fem/tet_geometry.h"

namespace quarzel {

// Constant strain: K = |V| B^T D B. Gradients divide by the signed 6V so that a tetrahedron
// with its corners in the other orientation still gets the right strain sign.
// M: p|V|/10 on the diagonal and p|V|/20 between nodes, per direction.
ElementShape tetra4_KM(const double X[4][3], const double D[6][6], double density,
                       TNT::Array2D<double>& K, TNT::Array2D<double>& M) {
  K = TNT::Array2D<double>(12, 12, 0.0);
  M = TNT::Array2D<double>(12, 12, 0.0);
  static const int corner[4] = {0, 1, 2, 3};
  double V, b[4], c[4], d[4];
  tet_volume(&V, corner, &X[0][0]);
  tet_coefficients(b, c, d, corner, &X[0][0]);
  ElementShape shape;
  shape.degenerate = V == 0.0;

  double g[4][3];
  for (int k = 0; k < 4; k++) {
    g[k][0] = b[k] / (6 * V);
    g[k][1] = c[k] / (6 * V);
    g[k][2] = d[k] / (6 * V);
  }
  const double volume = std::fabs(V);
  add_gradient_BtDB(&K[0][0], 12, 4, g, D, volume);
  mirror_upper_blocks(&K[0][0], 12, 4);

  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int a = 0; a < 3; a++)
        M[3 * i + a][3 * j + a] = density * volume / (i == j ? 10.0 : 20.0);
  return shape;
}

}  // namespace quarzel
