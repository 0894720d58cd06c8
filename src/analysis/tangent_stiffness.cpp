/*
 * Builds the tangent stiffness for the current geometry and stress and sums it into the sparse
 * rows. The assembly calls back once per element with a dense matrix, which gets a material part
 * and an initial-stress part from the same gradients and weights.
 */
#include <cstddef>
#include <cstdio>
#include <limits>

#include "analysis/nonlinear_kernels.h"
#include "fem/element_chunk_assembly.h"
#include "fem/small_dense.h"
#include "model/element_traits.h"
#include "model/model_store.h"

namespace quarzel {

// K_e = sum_p (B^T D B + G^T S G) w_p, ld = 3 n. The initial-stress part couples equal
// directions only: K_e(3i+a, 3j+a) += w g_i^T S g_j with S the 3 x 3 Cauchy stress tensor.
void tangent_stiffness(const ElementGradients& eg, const double D[6][6], const double* stress,
                       double* K) {
  const int n = eg.nodes, ld = 3 * n;
  for (int p = 0; p < eg.points; p++) {
    const double* s = stress + static_cast<std::size_t>(p) * 6;
    const double S[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
    const double(*g)[3] = eg.g[p];
    add_gradient_BtDB(K, ld, n, g, D, eg.w[p]);
    // Only node pairs with j >= i are summed, as the matrix is symmetric; the mirror step after
    // the point loop fills the rest. With 8 nodes ld is 24, so i=1, j=2, a=0 lands at 3 * 24 + 6 =
    // 78.
    for (int i = 0; i < n; i++) {
      double Sg[3];
      for (int a = 0; a < 3; a++) Sg[a] = S[a][0] * g[i][0] + S[a][1] * g[i][1] + S[a][2] * g[i][2];
      for (int j = i; j < n; j++) {
        const double k = (g[j][0] * Sg[0] + g[j][1] * Sg[1] + g[j][2] * Sg[2]) * eg.w[p];
        for (int a = 0; a < 3; a++) K[static_cast<std::size_t>(3 * i + a) * ld + 3 * j + a] += k;
      }
    }
  }
  mirror_upper_blocks(K, ld, n);
}

void element_tangent(int e, const double* xyz, const double* stress, const DmatTable& Dmat,
                     double* K) {
  ElementGradients eg;
  // Without usable gradients the whole matrix becomes NaN, which carries through every sum it
  // enters instead of passing as a plausible stiffness.
  if (!element_gradients(e, xyz, eg)) {
    const int ld = 3 * element_traits(element_type).nodes;
    for (int k = 0; k < ld * ld; k++) K[k] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  double D[6][6];
  material_D(Dmat, element_material(e), D);
  tangent_stiffness(eg, D, stress, K);
}

void cal_K_tangent(const CompressedRows& rows, std::vector<double>& K_values, const double* xyz,
                   const double* gp_stress, const DmatTable& Dmat, int nodes_per_element) {
  double* values[1] = {K_values.data()};
  assemble_element_matrices(
      nodes_per_element, 1,
      [&](int e, double* const* mats) {
        // Six stress values per point, elements back to back: with 8 points, element 2 starts at
        // value 96.
        const int points = element_traits(element_type).integration_points;
        element_tangent(e, xyz, gp_stress + static_cast<std::size_t>(e) * points * 6, Dmat,
                        mats[0]);
      },
      values, rows.row_len.data(), rows.row_start.data(), rows.cols.data());
  std::printf(" Calculate K sparse Complete\n");
}

}  // namespace quarzel
