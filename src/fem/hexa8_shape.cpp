/*
 * Supplies the geometry of the eight-node brick: shape values, natural derivatives, Jacobian and
 * determinant. Values and derivatives both read the node sign table, so its order fixes which row
 * of X belongs to which function. Derivatives at a point, computed or from the Gauss table, feed
 * the Jacobian, whose array the determinant accepts.
 */
#include "fem/hexa8_shape.h"

#include <cmath>

namespace quarzel {

const double hexa8_node_natural[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},
                                         {1, -1, 1},  {1, -1, -1},  {1, 1, -1},  {1, 1, 1}};

void hexa8_shape_values(const double r[3], double N[8]) {
  for (int i = 0; i < 8; i++) {
    const double* n = hexa8_node_natural[i];
    // Each factor is 2 at the node's own side and 0 at the opposite one, so N[i] is 1 at node i, 0
    // at the others and 1/8 at the centre.
    N[i] = (1 + n[0] * r[0]) * (1 + n[1] * r[1]) * (1 + n[2] * r[2]) / 8.0;
  }
}

void hexa8_natural_derivatives(const double r[3], double dN[3][8]) {
  for (int i = 0; i < 8; i++) {
    const double* n = hexa8_node_natural[i];
    const double f0 = 1 + n[0] * r[0];
    const double f1 = 1 + n[1] * r[1];
    const double f2 = 1 + n[2] * r[2];
    dN[0][i] = n[0] * f1 * f2 / 8.0;
    dN[1][i] = f0 * n[1] * f2 / 8.0;
    dN[2][i] = f0 * f1 * n[2] / 8.0;
  }
}

namespace {

struct GaussDerivativeTable {
  Hexa8GaussDerivatives dN;
  GaussDerivativeTable() {
    const double g = 1.0 / std::sqrt(3.0);
    const double gp[2] = {-g, g};
    for (int a = 0; a < 2; a++)
      for (int b = 0; b < 2; b++)
        for (int c = 0; c < 2; c++) {
          const double r[3] = {gp[a], gp[b], gp[c]};
          hexa8_natural_derivatives(r, dN[4 * a + 2 * b + c]);
        }
  }
};

}  // namespace

const Hexa8GaussDerivatives& hexa8_gauss_derivatives() {
  // Built on the first call, with initialization that is thread-safe by the language; the returned
  // reference stays valid afterwards.
  static const GaussDerivativeTable table;
  return table.dN;
}

void hexa8_jacobian(const double dN[3][8], const double X[8][3], TNT::Array2D<double>& J) {
  // No initial value is needed because all nine entries are written below.
  if (J.dim1() != 3 || J.dim2() != 3) J = TNT::Array2D<double>(3, 3);
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      double v = 0.0;
      for (int i = 0; i < 8; i++) v += dN[a][i] * X[i][b];
      J[a][b] = v;
    }
}

double det3(const TNT::Array2D<double>& J) {
  return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

}  // namespace quarzel
