#include "fem/stress_recovery.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "fem/element_matrices.h"
#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"
#include "fem/tet_geometry.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// Volume coordinates of the ten local nodes of the quadratic tetrahedron.
constexpr double kTetra10NodeL[10][4] = {
    {1, 0, 0, 0},   {0, 1, 0, 0},   {0, 0, 1, 0},   {0, 0, 0, 1},   {.5, .5, 0, 0},
    {0, .5, .5, 0}, {.5, 0, .5, 0}, {.5, 0, 0, .5}, {0, .5, 0, .5}, {0, 0, .5, .5}};

void gather_displacements(int e, int npe, std::vector<double>& u) {
  u.assign(3 * npe, 0.0);
  for (int i = 0; i < npe; i++) {
    const int n = ele_node[static_cast<size_t>(e) * npe + i] - 1;
    for (int a = 0; a < 3; a++) u[3 * i + a] = mode_vec[3 * static_cast<size_t>(n) + a];
  }
}

// eps = B u, sigma = D eps, added to node n in blocks 2..5.
void add_at_node(int n, const TNT::Array2D<double>& B, const std::vector<double>& u,
                 const double D[6][6]) {
  double eps[6] = {0, 0, 0, 0, 0, 0};
  for (int r = 0; r < 6; r++)
    for (int s = 0; s < B.dim2(); s++) eps[r] += B[r][s] * u[s];
  double sig[6] = {0, 0, 0, 0, 0, 0};
  for (int r = 0; r < 6; r++)
    for (int s = 0; s < 6; s++) sig[r] += D[r][s] * eps[s];
  const size_t base = 3 * static_cast<size_t>(n);
  const size_t block = fn_free;
  for (int a = 0; a < 3; a++) {
    mode_vec[2 * block + base + a] += sig[a];
    mode_vec[3 * block + base + a] += sig[3 + a];
    mode_vec[4 * block + base + a] += eps[a];
    mode_vec[5 * block + base + a] += eps[3 + a];
  }
}

}  // namespace

// At every local node: Cartesian derivatives J^-1 dN (J^-1 by LU against the identity), B of
// the eight nodal functions only.
void stress_strain_hexa8(const DmatTable& Dmat) {
  std::vector<double> u;
  for (int e = 0; e < element_num; e++) {
    double D[6][6];
    material_D(Dmat, element_material(e), D);
    gather_displacements(e, 8, u);
    double X[8][3];
    for (int i = 0; i < 8; i++)
      for (int a = 0; a < 3; a++) X[i][a] = node_xyz[3 * (ele_node[8 * e + i] - 1) + a];
    for (int k = 0; k < 8; k++) {
      double dN[3][8];
      hexa8_natural_derivatives(hexa8_node_natural[k], dN);
      TNT::Array2D<double> J, Jinv;
      hexa8_jacobian(dN, X, J);
      if (!invert_by_lu(J, Jinv)) {
        printf("element %d: degenerate hexahedron at local node %d, no stress there\n", e + 1, k);
        continue;
      }
      TNT::Array2D<double> B(6, 24, 0.0);
      for (int i = 0; i < 8; i++) {
        double g[3] = {0, 0, 0};
        for (int a = 0; a < 3; a++)
          for (int b = 0; b < 3; b++) g[a] += Jinv[a][b] * dN[b][i];
        set_B_columns(B, i, g);
      }
      add_at_node(ele_node[8 * e + k] - 1, B, u, D);
    }
  }
}

// One constant strain per element, added to its four nodes.
void stress_strain_tetra4(const DmatTable& Dmat) {
  std::vector<double> u;
  for (int e = 0; e < element_num; e++) {
    double D[6][6];
    material_D(Dmat, element_material(e), D);
    gather_displacements(e, 4, u);
    int corner[4];
    for (int i = 0; i < 4; i++) corner[i] = ele_node[4 * e + i] - 1;
    double V, b[4], c[4], d[4];
    tet_volume(&V, corner, node_xyz.data());
    tet_coefficients(b, c, d, corner, node_xyz.data());
    TNT::Array2D<double> B(6, 12, 0.0);
    for (int k = 0; k < 4; k++) {
      const double g[3] = {b[k] / (6 * V), c[k] / (6 * V), d[k] / (6 * V)};
      set_B_columns(B, k, g);
    }
    for (int k = 0; k < 4; k++) add_at_node(corner[k], B, u, D);
  }
}

void stress_strain_tetra10(const DmatTable& Dmat) {
  std::vector<double> u;
  for (int e = 0; e < element_num; e++) {
    double D[6][6];
    material_D(Dmat, element_material(e), D);
    gather_displacements(e, 10, u);
    int corner[4];
    for (int i = 0; i < 4; i++) corner[i] = ele_node[10 * e + i] - 1;
    double V, b[4], c[4], d[4];
    tet_volume(&V, corner, node_xyz.data());
    tet_coefficients(b, c, d, corner, node_xyz.data());
    for (int k = 0; k < 10; k++) {
      TNT::Array2D<double> B;
      tetra10_B(B, kTetra10NodeL[k], V, b, c, d);
      add_at_node(ele_node[10 * e + k] - 1, B, u, D);
    }
  }
}

void element_stress_strain(const DmatTable& Dmat) {
  switch (element_type) {
    case 1:
      stress_strain_tetra4(Dmat);
      break;
    case 2:
      stress_strain_tetra10(Dmat);
      break;
    default:
      stress_strain_hexa8(Dmat);
      break;
  }
}

void mean_stress_strain(int nodes_per_element) {
  printf("   mean_stress_strain\n");
  std::vector<int> count(point_num, 0);
  for (size_t i = 0; i < static_cast<size_t>(element_num) * nodes_per_element; i++)
    count[ele_node[i] - 1]++;
  const size_t block = fn_free;
  for (int n = 0; n < point_num; n++) {
    if (count[n] == 0) continue;
    for (int b = 2; b <= 5; b++)
      for (int a = 0; a < 3; a++) mode_vec[b * block + 3 * static_cast<size_t>(n) + a] /= count[n];
  }
}

double mises_stress(const double s[6]) {
  const double dxy = s[0] - s[1], dyz = s[1] - s[2], dzx = s[2] - s[0];
  return std::sqrt(
      0.5 * (dxy * dxy + dyz * dyz + dzx * dzx + 6.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
}

void cal_mises_stress() {
  printf("   cal_mises_stress\n");
  const size_t block = fn_free;
  for (int n = 0; n < point_num; n++) {
    const size_t base = 3 * static_cast<size_t>(n);
    double s[6];
    for (int a = 0; a < 3; a++) {
      s[a] = mode_vec[2 * block + base + a];
      s[3 + a] = mode_vec[3 * block + base + a];
    }
    mode_vec[block + base] = mises_stress(s);
  }
}

void zero_results_at_supports(const int* dof_map) {
  const size_t block = fn_free;
  for (int d = 0; d < fn_free; d++) {
    if (dof_map[d] != -1) continue;
    for (int b = 0; b < 6; b++) mode_vec[b * block + d] = 0.0;
  }
}

}  // namespace quarzel
