#include <cmath>
#include <cstdio>

#include "fem/element_matrices.h"
#include "fem/small_dense.h"
#include "fem/tet_geometry.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// Edge nodes 4..9 sit on these corner pairs.
constexpr int kEdge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};

void tetra10_shape_values(const double L[4], double N[10]) {
  for (int k = 0; k < 4; k++) N[k] = L[k] * (2 * L[k] - 1);
  for (int j = 0; j < 6; j++) N[4 + j] = 4 * L[kEdge[j][0]] * L[kEdge[j][1]];
}

}  // namespace

void tetra10_gradients(const double L[4], double V, const double b[4], const double c[4],
                       const double d[4], double g[10][3]) {
  double dNdL[10][4] = {};
  for (int k = 0; k < 4; k++) dNdL[k][k] = 4 * L[k] - 1;
  for (int j = 0; j < 6; j++) {
    const int p = kEdge[j][0], q = kEdge[j][1];
    dNdL[4 + j][p] = 4 * L[q];
    dNdL[4 + j][q] = 4 * L[p];
  }
  for (int i = 0; i < 10; i++) {
    g[i][0] = g[i][1] = g[i][2] = 0.0;
    for (int k = 0; k < 4; k++) {
      g[i][0] += dNdL[i][k] * b[k];
      g[i][1] += dNdL[i][k] * c[k];
      g[i][2] += dNdL[i][k] * d[k];
    }
    for (int a = 0; a < 3; a++) g[i][a] /= 6 * V;
  }
}

void tetra10_B(TNT::Array2D<double>& B, const double L[4], double V, const double b[4],
               const double c[4], const double d[4]) {
  double g[10][3];
  tetra10_gradients(L, V, b, c, d, g);
  B = TNT::Array2D<double>(6, 30, 0.0);
  for (int i = 0; i < 10; i++) set_B_columns(B, i, g[i]);
}

// Four-point rule (alpha at L0, L1, L2, L3 in turn), weight |V|/4:
// K += |V|/4 B^T D B, M(3i+c, 3j+c) += p |V|/4 N_i N_j.
void element_KM_tetra10(int e, const DmatTable& Dmat, TNT::Array2D<double>& K,
                        TNT::Array2D<double>& M) {
  constexpr double kAlpha = 0.5854101966249685;
  constexpr double kBeta = 0.1381966011250105;
  K = TNT::Array2D<double>(30, 30, 0.0);
  M = TNT::Array2D<double>(30, 30, 0.0);
  const int m = element_material(e);
  double D[6][6];
  material_D(Dmat, m, D);
  const auto [V, b, c, d] = element_tet_geometry(e, 10);
  if (V == 0.0) printf("element %d: degenerate tetrahedron (zero volume)\n", e + 1);
  const double w = std::fabs(V) / 4.0;
  const double density = material.empty() ? 0.0 : material[m].p;

  for (int q = 0; q < 4; q++) {
    double L[4] = {kBeta, kBeta, kBeta, kBeta};
    L[q] = kAlpha;
    double g[10][3];
    tetra10_gradients(L, V, b, c, d, g);
    add_gradient_BtDB(&K[0][0], 30, 10, g, D, w);
    double N[10];
    tetra10_shape_values(L, N);
    for (int i = 0; i < 10; i++)
      for (int j = 0; j < 10; j++)
        for (int a = 0; a < 3; a++) M[3 * i + a][3 * j + a] += density * w * N[i] * N[j];
  }
  mirror_upper_blocks(&K[0][0], 30, 10);
}

}  // namespace quarzel
