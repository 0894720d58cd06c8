/*
 * Turns an element's node coordinates into shape function gradients along the global axes, and
 * strains into stresses. element_gradients chooses the rule by the model's element type and fills
 * gradients and weights for each integration point. point_strain combines one point's gradients
 * with the nodal displacements, and blockwise_stress takes such a strain. After a false return the
 * gradients may be partly filled and must not be used.
 */
#include <cmath>
#include <cstddef>

#include "analysis/nonlinear_kernels.h"
#include "fem/element_coordinates.h"
#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"
#include "fem/tetra10_shape.h"
#include "model/model_store.h"

namespace quarzel {

const int hexa8_node_point[8] = {1, 0, 2, 3, 5, 4, 6, 7};

// grad = J^-T dN/dr with J[a][b] = sum_i dN[a][i] X_i[b]; weight |det J| (Gauss weight 1), so
// that a mirrored node order gives the same element.
bool hexa8_gradients(const double X[8][3], ElementGradients& eg) {
  const Hexa8GaussDerivatives& table = hexa8_gauss_derivatives();
  eg.nodes = 8;
  eg.points = 8;
  for (int p = 0; p < 8; p++) {
    const double(*dN)[8] = table[p];
    double J[3][3], inv[3][3], det;
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) {
        double v = 0.0;
        for (int i = 0; i < 8; i++) v += dN[a][i] * X[i][b];
        J[a][b] = v;
      }
    det = invert3(J, inv);
    // A negative determinant passes: its sign does not spoil the gradients, and the weight takes
    // its magnitude.
    if (det == 0.0 || !std::isfinite(det)) return false;
    // Row a of J holds the derivatives of the coordinates along local axis a, so J times the
    // gradient equals dN/dr and row a of the inverse yields component a.
    for (int i = 0; i < 8; i++)
      for (int a = 0; a < 3; a++)
        eg.g[p][i][a] = inv[a][0] * dN[0][i] + inv[a][1] * dN[1][i] + inv[a][2] * dN[2][i];
    eg.w[p] = std::fabs(det);
  }
  return true;
}

// Isoparametric map of all ten nodes at the four points of the stiffness rule; weight
// |det J| / 6 / 4, the volume share of each point.
bool tetra10_gradients(const double X[10][3], ElementGradients& eg) {
  eg.nodes = 10;
  eg.points = kTetra10StiffnessPoints;
  for (int q = 0; q < kTetra10StiffnessPoints; q++) {
    double L[4];
    tetra10_stiffness_point(q, L);
    Tetra10Point p;
    if (!tetra10_point(X, L, p) || !std::isfinite(p.detJ)) return false;
    for (int i = 0; i < 10; i++)
      for (int a = 0; a < 3; a++) eg.g[q][i][a] = p.grad[i][a];
    eg.w[q] = 0.25 * std::fabs(p.V);
  }
  return true;
}

bool element_gradients(int e, const double* xyz, ElementGradients& eg) {
  double X[10][3];
  if (element_type == ElementType::hexa8 || element_type == ElementType::tetra10)
    element_coordinates(e, xyz, X);
  if (element_type == ElementType::hexa8) return hexa8_gradients(X, eg);
  if (element_type == ElementType::tetra10) return tetra10_gradients(X, eg);
  // Zero counts leave loops over nodes or points nothing to visit.
  eg.nodes = eg.points = 0;
  return false;
}

bool tetra10_node_gradients(const double X[10][3], double g[10][10][3]) {
  for (int k = 0; k < 10; k++) {
    Tetra10Point p;
    if (!tetra10_point(X, tetra10_node_L[k], p) || !std::isfinite(p.detJ)) return false;
    for (int i = 0; i < 10; i++)
      for (int a = 0; a < 3; a++) g[k][i][a] = p.grad[i][a];
  }
  return true;
}

// Shear entries are engineering strains in the order xy, yz, zx: a displacement of 0.01 y along x
// gives eps[3] = 0.01, not 0.005.
void point_strain(const double (*g)[3], int nodes, const double* u, double eps[6]) {
  for (int k = 0; k < 6; k++) eps[k] = 0.0;
  for (int i = 0; i < nodes; i++) {
    const double* ui = u + 3 * i;
    eps[0] += g[i][0] * ui[0];
    eps[1] += g[i][1] * ui[1];
    eps[2] += g[i][2] * ui[2];
    eps[3] += g[i][1] * ui[0] + g[i][0] * ui[1];
    eps[4] += g[i][2] * ui[1] + g[i][1] * ui[2];
    eps[5] += g[i][2] * ui[0] + g[i][0] * ui[2];
  }
}

// Reads just the normal 3x3 block and the shear diagonal of D, so coupling between normal and
// shear terms is ignored. sig must not overlap eps, which is still read after sig[0] is written.
void blockwise_stress(const double D[6][6], const double eps[6], double sig[6]) {
  for (int r = 0; r < 3; r++) sig[r] = D[r][0] * eps[0] + D[r][1] * eps[1] + D[r][2] * eps[2];
  for (int r = 3; r < 6; r++) sig[r] = D[r][r] * eps[r];
}

}  // namespace quarzel
