// The hexahedron and the material the element tests work on: a 2 x 1.5 x 1 box whose corners
// are moved off it, and the isotropic elasticity matrix.
#pragma once

#include "fem/hexa8_shape.h"

namespace quarzel_test {

// The box 2 x 1.5 x 1 with corner i moved by shift[i][a] times the box's size along a.
inline void shifted_box(const double shift[8][3], double X[8][3]) {
  const double size[3] = {2.0, 1.5, 1.0};
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      X[i][a] = 0.5 * size[a] * (1 + quarzel::hexa8_node_natural[i][a]) + shift[i][a] * size[a];
}

// D of an isotropic material with Young's modulus E and Poisson's ratio nu (engineering shear).
inline void isotropic_D(double E, double nu, double D[6][6]) {
  const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) D[i][j] = 0.0;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) D[i][j] = lambda;
    D[i][i] += 2 * mu;
    D[3 + i][3 + i] = mu;
  }
}

}  // namespace quarzel_test
