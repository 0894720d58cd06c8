#include "model/element_jacobian.h"

#include <cmath>
#include <cstddef>

namespace quarzel {

namespace {

double det3(const double J[3][3]) {
  return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

// J[a][b] = sum_n dN_n/dr_a x_n[b].
double jacobian_det(int npe, const double (*dN)[10], const double* X) {
  double J[3][3] = {};
  for (int a = 0; a < 3; ++a)
    for (int n = 0; n < npe; ++n)
      for (int b = 0; b < 3; ++b) J[a][b] += dN[a][n] * X[3 * n + b];
  return det3(J);
}

// Corner pairs of the 10-node tetrahedron's edge nodes 4..9.
constexpr int kEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// dN/dr at volume coordinates L, with dL0/dr_a = -1 and dL_m/dr_a = [m = a + 1]:
// N = L_c (2 L_c - 1) at a corner, 4 L_i L_j at an edge node.
void tetra10_derivatives(const double L[4], double dN[3][10]) {
  for (int a = 0; a < 3; ++a) {
    double dL[4] = {-1.0, 0.0, 0.0, 0.0};
    dL[a + 1] = 1.0;
    for (int c = 0; c < 4; ++c) dN[a][c] = (4.0 * L[c] - 1.0) * dL[c];
    for (int e = 0; e < 6; ++e) {
      const int i = kEdge[e][0], j = kEdge[e][1];
      dN[a][4 + e] = 4.0 * (dL[i] * L[j] + L[i] * dL[j]);
    }
  }
}

constexpr double kHexNode[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// dN_i/dr_a of N_i = (1 + xi xi_i)(1 + eta eta_i)(1 + zeta zeta_i) / 8.
void hexa8_derivatives(const double r[3], double dN[3][10]) {
  for (int i = 0; i < 8; ++i) {
    const double* s = kHexNode[i];
    const double f[3] = {1 + r[0] * s[0], 1 + r[1] * s[1], 1 + r[2] * s[2]};
    dN[0][i] = s[0] * f[1] * f[2] / 8.0;
    dN[1][i] = f[0] * s[1] * f[2] / 8.0;
    dN[2][i] = f[0] * f[1] * s[2] / 8.0;
  }
}

}  // namespace

void node_jacobians(int npe, const double* X, double* det) {
  double dN[3][10] = {};
  if (npe == 4) {
    // The linear tetrahedron: dN/dr of L0..L3, the same at every point.
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 4; ++c) dN[a][c] = c == 0 ? -1.0 : (c == a + 1 ? 1.0 : 0.0);
    det[0] = det[1] = det[2] = det[3] = jacobian_det(4, dN, X);
    return;
  }
  for (int k = 0; k < npe; ++k) {
    if (npe == 8) {
      hexa8_derivatives(kHexNode[k], dN);
    } else {
      double L[4] = {0, 0, 0, 0};
      if (k < 4)
        L[k] = 1.0;
      else
        L[kEdge[k - 4][0]] = L[kEdge[k - 4][1]] = 0.5;
      tetra10_derivatives(L, dN);
    }
    det[k] = jacobian_det(npe, dN, X);
  }
}

double element_volume(int npe, const double* X) {
  double dN[3][10] = {};
  if (npe == 4) {
    double det[4];
    node_jacobians(4, X, det);
    return det[0] / 6.0;
  }
  double v = 0.0;
  if (npe == 8) {
    const double g = 1.0 / std::sqrt(3.0);
    for (int q = 0; q < 8; ++q) {
      const double r[3] = {kHexNode[q][0] * g, kHexNode[q][1] * g, kHexNode[q][2] * g};
      hexa8_derivatives(r, dN);
      v += jacobian_det(8, dN, X);  // Gauss weights 1 x 1 x 1
    }
    return v;
  }
  // The five-point rule on the unit tetrahedron (volume 1/6): the centroid with weight -4/5,
  // and (1/2, 1/6, 1/6, 1/6) with its permutations with weight 9/20.
  const double points[5][4] = {{0.25, 0.25, 0.25, 0.25},
                               {0.5, 1.0 / 6, 1.0 / 6, 1.0 / 6},
                               {1.0 / 6, 0.5, 1.0 / 6, 1.0 / 6},
                               {1.0 / 6, 1.0 / 6, 0.5, 1.0 / 6},
                               {1.0 / 6, 1.0 / 6, 1.0 / 6, 0.5}};
  const double weights[5] = {-0.8, 0.45, 0.45, 0.45, 0.45};
  for (int q = 0; q < 5; ++q) {
    tetra10_derivatives(points[q], dN);
    v += weights[q] * jacobian_det(10, dN, X);
  }
  return v / 6.0;
}

double mesh_volume(int npe, const double* xyz, const int* ele_node, int elements) {
  double total = 0.0;
  double X[30];
  for (int e = 0; e < elements; ++e) {
    for (int k = 0; k < npe; ++k) {
      const double* x =
          &xyz[3 * static_cast<size_t>(ele_node[static_cast<size_t>(npe) * e + k] - 1)];
      X[3 * k] = x[0];
      X[3 * k + 1] = x[1];
      X[3 * k + 2] = x[2];
    }
    total += element_volume(npe, X);
  }
  return total;
}

}  // namespace quarzel
