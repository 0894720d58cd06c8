#include "fem/stress_recovery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fem/element_coordinates.h"
#include "fem/element_matrices.h"
#include "fem/hexa8_incompatible.h"
#include "fem/hexa8_shape.h"
#include "fem/small_dense.h"
#include "fem/tet_geometry.h"
#include "fem/tetra10_shape.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

void gather_displacements(int e, int npe, double* u) {
  for (int i = 0; i < npe; i++) {
    const int n = ele_node[static_cast<size_t>(e) * npe + i] - 1;
    for (int a = 0; a < 3; a++) u[3 * i + a] = mode_vec[3 * static_cast<size_t>(n) + a];
  }
}

// Strain (0..5) and stress (6..11) of one element at one of its nodes.
using NodeValues = std::array<double, 12>;

// eps = B u, sigma = D eps.
void strain_stress(const TNT::Array2D<double>& B, const double* u, const double D[6][6],
                   NodeValues& out) {
  for (int r = 0; r < 6; r++) {
    double eps = 0.0;
    for (int s = 0; s < B.dim2(); s++) eps += B[r][s] * u[s];
    out[r] = eps;
  }
  for (int r = 0; r < 6; r++) {
    double sig = 0.0;
    for (int s = 0; s < 6; s++) sig += D[r][s] * out[s];
    out[6 + r] = sig;
  }
}

// A hexahedron degenerate at its centre (its modes cannot be recovered).
constexpr int kDegenerateCentre = 8;

// eps = B_c u + B_i alpha at the 2 x 2 x 2 Gauss points, the mode amplitudes
// alpha = -Kii^-1 Kic u recovered from the element's own condensation, then extrapolated to the
// nodes by the trilinear functions of the points. The points are where the element's strain is
// accurate: at a corner where det J is far from det J0 (a distorted element) the modes' strain,
// scaled by det J0 / det J, is not, and its nodal value does not converge. On a parallelepiped
// the strain lies in the trilinear span, so the extrapolation is its exact nodal value.
// The kernel takes the node coordinates X, the material's D and the node displacements u (24
// values, room for the 9 mode amplitudes after them). It returns the Gauss point at which the
// element is degenerate, kDegenerateCentre when it is at its centre, or -1; a degenerate element
// has zero values.
int hexa8_node_values(const double X[8][3], const double D[6][6], double u[kHexa8All],
                      NodeValues* out) {
  for (int k = 0; k < 8; k++) out[k].fill(0.0);
  Hexa8Centre centre;
  if (!hexa8_centre(X, centre) || !hexa8_mode_amplitudes(X, D, u, u + kHexa8Nodal))
    return kDegenerateCentre;
  const double g = 1.0 / std::sqrt(3.0);
  TNT::Array2D<double> B(6, kHexa8All);
  NodeValues at_point[8];
  for (int p = 0; p < 8; p++) {
    const double r[3] = {p & 4 ? g : -g, p & 2 ? g : -g, p & 1 ? g : -g};
    double grad[11][3], detJ;
    if (!hexa8_gradients(X, centre, r, grad, &detJ)) return p;
    B = 0.0;
    for (int i = 0; i < 11; i++) set_B_columns(B, i, grad[i]);
    strain_stress(B, u, D, at_point[p]);
  }
  // Weight of point p at node k: prod_a (1 + sqrt3 xi_k,a s_p,a) / 2 with s_p,a = +-1.
  for (int k = 0; k < 8; k++)
    for (int p = 0; p < 8; p++) {
      double w = 1.0;
      for (int a = 0; a < 3; a++) {
        const double s = (p & (4 >> a)) ? 1.0 : -1.0;
        w *= 0.5 * (1.0 + std::sqrt(3.0) * hexa8_node_natural[k][a] * s);
      }
      for (int c = 0; c < 12; c++) out[k][c] += w * at_point[p][c];
    }
  return -1;
}

// One constant strain per element, the same at its four nodes.
void tetra4_node_values(const double X[4][3], const double D[6][6], const double u[12],
                        NodeValues* out) {
  static const int corner[4] = {0, 1, 2, 3};
  double V, b[4], c[4], d[4];
  tet_volume(&V, corner, &X[0][0]);
  tet_coefficients(b, c, d, corner, &X[0][0]);
  TNT::Array2D<double> B(6, 12, 0.0);
  for (int k = 0; k < 4; k++) {
    const double g[3] = {b[k] / (6 * V), c[k] / (6 * V), d[k] / (6 * V)};
    set_B_columns(B, k, g);
  }
  strain_stress(B, u, D, out[0]);
  for (int k = 1; k < 4; k++) out[k] = out[0];
}

// The values at each of the ten nodes; bit k of the result is set when the element is
// degenerate at its local node k, which then has zero values.
unsigned tetra10_node_values(const double X[10][3], const double D[6][6], const double u[30],
                             NodeValues* out) {
  unsigned degenerate = 0;
  TNT::Array2D<double> B;
  Tetra10Point p;
  for (int k = 0; k < 10; k++) {
    out[k].fill(0.0);
    if (!tetra10_point(X, tetra10_node_L[k], p)) {
      degenerate |= 1u << k;
      continue;
    }
    tetra10_B(B, p);
    strain_stress(B, u, D, out[k]);
  }
  return degenerate;
}

// The element loop's gathers: coordinates, material and displacements of element e handed to
// its kernel; a degenerate element is named on the console.
void hexa8_element_values(int e, const DmatTable& Dmat, NodeValues* out) {
  double X[8][3], D[6][6], u[kHexa8All];
  element_coordinates(e, node_xyz.data(), X);
  material_D(Dmat, element_material(e), D);
  gather_displacements(e, 8, u);
  const int degenerate = hexa8_node_values(X, D, u, out);
  if (degenerate == kDegenerateCentre)
    printf("element %d: degenerate hexahedron, no stress there\n", e + 1);
  else if (degenerate >= 0)
    printf("element %d: degenerate hexahedron at Gauss point %d, no stress there\n", e + 1,
           degenerate);
}

void tetra4_element_values(int e, const DmatTable& Dmat, NodeValues* out) {
  double X[4][3], D[6][6], u[12];
  element_coordinates(e, node_xyz.data(), X);
  material_D(Dmat, element_material(e), D);
  gather_displacements(e, 4, u);
  tetra4_node_values(X, D, u, out);
}

void tetra10_element_values(int e, const DmatTable& Dmat, NodeValues* out) {
  double X[10][3], D[6][6], u[30];
  element_coordinates(e, node_xyz.data(), X);
  material_D(Dmat, element_material(e), D);
  gather_displacements(e, 10, u);
  const unsigned degenerate = tetra10_node_values(X, D, u, out);
  for (int k = 0; k < 10; k++)
    if (degenerate & (1u << k))
      printf("element %d: degenerate tetrahedron at local node %d, no stress there\n", e + 1, k);
}

using NodeValuesOf = void (*)(int, const DmatTable&, NodeValues*);

// Evaluates the elements in parallel, a chunk at a time, and adds their node values into
// blocks 2..5 in element order, so the sums are those of the serial loop for any thread count.
void accumulate_node_values(const DmatTable& Dmat, int npe, NodeValuesOf evaluate) {
  const int threads = loop_threads(element_num, 16);
  const int chunk = std::max(1, std::min(256 * threads, element_num));
  std::vector<NodeValues> values(static_cast<size_t>(chunk) * npe);
  const size_t block = fn_free;
  for (int first = 0; first < element_num; first += chunk) {
    const int count = std::min(chunk, element_num - first);
    parallel_for(count, 16, threads, [&](long long i) {
      evaluate(first + static_cast<int>(i), Dmat, &values[static_cast<size_t>(i) * npe]);
    });
    for (int i = 0; i < count; i++)
      for (int k = 0; k < npe; k++) {
        const NodeValues& v = values[static_cast<size_t>(i) * npe + k];
        const size_t base =
            3 * static_cast<size_t>(ele_node[static_cast<size_t>(first + i) * npe + k] - 1);
        for (int a = 0; a < 3; a++) {
          mode_vec[2 * block + base + a] += v[6 + a];
          mode_vec[3 * block + base + a] += v[9 + a];
          mode_vec[4 * block + base + a] += v[a];
          mode_vec[5 * block + base + a] += v[3 + a];
        }
      }
  }
}

}  // namespace

void stress_strain_hexa8(const DmatTable& Dmat) {
  accumulate_node_values(Dmat, 8, hexa8_element_values);
}

void stress_strain_tetra4(const DmatTable& Dmat) {
  accumulate_node_values(Dmat, 4, tetra4_element_values);
}

void stress_strain_tetra10(const DmatTable& Dmat) {
  accumulate_node_values(Dmat, 10, tetra10_element_values);
}

void element_stress_strain(const DmatTable& Dmat) {
  switch (element_type) {
    case ElementType::tetra4:
      stress_strain_tetra4(Dmat);
      break;
    case ElementType::tetra10:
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

}  // namespace quarzel
