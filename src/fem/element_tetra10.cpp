#include <cmath>
#include <limits>

#include "fem/element_matrices.h"
#include "fem/small_dense.h"
#include "fem/tetra10_shape.h"

namespace quarzel {

namespace {

// Fourteen-point rule exact for polynomials of degree 5 in the volume coordinates, all weights
// positive (weights sum to 1): the quadratic x quadratic mass integrand of a straight element is
// integrated exactly, so the consistent mass is positive definite. Groups: 4 points
// (a, a, a, 1 - 3a) twice, 6 points (a, a, 1/2 - a, 1/2 - a).
constexpr int kMassPoints = 14;

void mass_point(int q, double L[4], double* w) {
  constexpr double a[3] = {0.31088591926330060980, 0.092735250310891226402,
                           0.045503704125649649492};
  constexpr double weight[3] = {6 * 0.018781320953002641800, 6 * 0.012248840519393658257,
                                6 * 0.0070910034628469110730};
  static const int pair[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  if (q < 8) {
    const int g = q / 4;
    for (int k = 0; k < 4; k++) L[k] = a[g];
    L[q % 4] = 1 - 3 * a[g];
    *w = weight[g];
    return;
  }
  for (int k = 0; k < 4; k++) L[k] = 0.5 - a[2];
  L[pair[q - 8][0]] = L[pair[q - 8][1]] = a[2];
  *w = weight[2];
}

void fill_nan(TNT::Array2D<double>& A) {
  A = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// Isoparametric map over all ten nodes, dV = |det J| / 6 per unit weight:
// K = sum over the four-point rule of 1/4 |V_q| B^T D B;
// M(3i+c, 3j+c) = sum over the fourteen-point rule of w_q p |V_q| N_i N_j.
ElementShape tetra10_KM(const double X[10][3], const double D[6][6], double density,
                        TNT::Array2D<double>& K, TNT::Array2D<double>& M) {
  K = TNT::Array2D<double>(30, 30, 0.0);
  M = TNT::Array2D<double>(30, 30, 0.0);
  ElementShape shape;

  Tetra10Point p;
  double L[4];
  int positive = 0, negative = 0;
  auto at = [&](const double* point) {
    const bool ok = tetra10_point(X, point, p);
    (p.detJ > 0 ? positive : negative)++;
    return ok;
  };
  for (int q = 0; q < kTetra10StiffnessPoints; q++) {
    tetra10_stiffness_point(q, L);
    if (!at(L)) {
      fill_nan(K);
      fill_nan(M);
      shape.degenerate = true;
      return shape;
    }
    add_gradient_BtDB(&K[0][0], 30, 10, p.grad, D, 0.25 * std::fabs(p.V));
  }
  mirror_upper_blocks(&K[0][0], 30, 10);

  // The scalar integral m_ij = int p N_i N_j dV serves the three directions alike.
  double mass[10][10] = {};
  for (int q = 0; q < kMassPoints; q++) {
    double w;
    mass_point(q, L, &w);
    at(L);
    const double f = density * w * std::fabs(p.V);
    for (int i = 0; i < 10; i++)
      for (int j = i; j < 10; j++) mass[i][j] += f * p.N[i] * p.N[j];
  }
  for (int i = 0; i < 10; i++)
    for (int j = i; j < 10; j++)
      for (int c = 0; c < 3; c++) M[3 * i + c][3 * j + c] = M[3 * j + c][3 * i + c] = mass[i][j];
  shape.folded = positive > 0 && negative > 0;
  return shape;
}

}  // namespace quarzel
