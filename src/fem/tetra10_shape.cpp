/*
 * Evaluates a ten-node tetrahedron at one point given by its volume coordinates, with straight or
 * curved edges. tetra10_point turns L into shape values, natural derivatives, the Jacobian and
 * finally Cartesian gradients. tetra10_B reads those gradients, so it needs a point for which
 * tetra10_point returned true.
 */
#include "fem/tetra10_shape.h"

#include <cstddef>

#include "fem/small_dense.h"

namespace quarzel {

// Row j belongs to local node 4 + j, so this order must match rows 4 to 9 of tetra10_node_L.
const int tetra10_edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};

const double tetra10_node_L[10][4] = {
    {1, 0, 0, 0},   {0, 1, 0, 0},   {0, 0, 1, 0},   {0, 0, 0, 1},   {.5, .5, 0, 0},
    {0, .5, .5, 0}, {.5, 0, .5, 0}, {.5, 0, 0, .5}, {0, .5, 0, .5}, {0, 0, .5, .5}};

void tetra10_shape_values(const double L[4], double N[10]) {
  for (int k = 0; k < 4; k++) N[k] = L[k] * (2 * L[k] - 1);
  for (int j = 0; j < 6; j++) N[4 + j] = 4 * L[tetra10_edge[j][0]] * L[tetra10_edge[j][1]];
}

namespace {

// dN_i/dr_a = dN_i/dL_(a+1) - dN_i/dL_0, since L0 = 1 - r1 - r2 - r3.
void tetra10_natural_derivatives(const double L[4], double dNdr[10][3]) {
  double dNdL[10][4] = {};
  for (int k = 0; k < 4; k++) dNdL[k][k] = 4 * L[k] - 1;
  for (int j = 0; j < 6; j++) {
    const int a = tetra10_edge[j][0], b = tetra10_edge[j][1];
    dNdL[4 + j][a] = 4 * L[b];
    dNdL[4 + j][b] = 4 * L[a];
  }
  for (int i = 0; i < 10; i++)
    for (int a = 0; a < 3; a++) dNdr[i][a] = dNdL[i][a + 1] - dNdL[i][0];
}

}  // namespace

// N, detJ and V are filled even when the result is false. A negative detJ passes, since only an
// exact zero is rejected.
bool tetra10_point(const double X[10][3], const double L[4], Tetra10Point& p) {
  tetra10_shape_values(L, p.N);
  double dNdr[10][3];
  tetra10_natural_derivatives(L, dNdr);
  double J[3][3] = {};
  for (int i = 0; i < 10; i++)
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) J[a][b] += dNdr[i][a] * X[i][b];
  double Jinv[3][3];
  p.detJ = invert3(J, Jinv);
  p.V = p.detJ / 6.0;
  if (p.detJ == 0.0) return false;
  // dN_i/dx_b = sum_a dr_a/dx_b dN_i/dr_a with dr_a/dx_b = J^-1[b][a].
  for (int i = 0; i < 10; i++)
    for (int b = 0; b < 3; b++)
      p.grad[i][b] = Jinv[b][0] * dNdr[i][0] + Jinv[b][1] * dNdr[i][1] + Jinv[b][2] * dNdr[i][2];
  return true;
}

void tetra10_B(TNT::Array2D<double>& B, const Tetra10Point& p) {
  if (B.dim1() != 6 || B.dim2() != 30) B = TNT::Array2D<double>(6, 30);
  B = 0.0;
  for (int i = 0; i < 10; i++) set_B_columns(B, i, p.grad[i]);
}

void tetra10_stiffness_point(int q, double L[4]) {
  constexpr double kAlpha = 0.5854101966249685;
  constexpr double kBeta = 0.1381966011250105;
  // Three times beta plus alpha is 1, so the four values are valid volume coordinates.
  for (int k = 0; k < 4; k++) L[k] = kBeta;
  L[q] = kAlpha;
}

}  // namespace quarzel
