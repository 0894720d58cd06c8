/*
 * Integrates the stresses at the integration points into nodal internal forces, for eight-node
 * hexahedra and ten-node tetrahedra. Elements are computed in parallel into separate blocks of a
 * buffer, then added serially into Q, because neighbours share nodes.
 */
#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/nonlinear_kernels.h"
#include "model/element_traits.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// f_e = sum_p B^T sigma w_p, node-major (3 per node).
void element_internal_force(int e, const double* xyz, const double* gp_stress, double* f) {
  ElementGradients eg;
  const int n = element_traits(element_type).nodes;
  if (!element_gradients(e, xyz, eg)) {
    // NaN makes an element whose gradients fail visible in Q instead of silently dropping its
    // force.
    std::fill(f, f + 3 * n, std::numeric_limits<double>::quiet_NaN());
    return;
  }
  std::fill(f, f + 3 * n, 0.0);
  for (int p = 0; p < eg.points; p++) {
    const double* s = gp_stress + (static_cast<std::size_t>(e) * eg.points + p) * 6;
    const double w = eg.w[p];
    for (int i = 0; i < n; i++) {
      const double* g = eg.g[p][i];
      // Stress order is xx, yy, zz, xy, yz, zx, so the x force pairs the gradient with s[0], s[3]
      // and s[5].
      f[3 * i] += (g[0] * s[0] + g[1] * s[3] + g[2] * s[5]) * w;
      f[3 * i + 1] += (g[0] * s[3] + g[1] * s[1] + g[2] * s[4]) * w;
      f[3 * i + 2] += (g[0] * s[5] + g[1] * s[4] + g[2] * s[2]) * w;
    }
  }
}

}  // namespace

// Adds to Q, so the caller zeroes it beforehand; other element types leave it unchanged.
void cal_QF(const double* xyz, const double* gp_stress, double* Q) {
  if (element_type != ElementType::hexa8 && element_type != ElementType::tetra10) return;
  const int n = element_traits(element_type).nodes;
  // Written whole by the element loop: no zeroing.
  const std::unique_ptr<double[]> buffer(new double[static_cast<std::size_t>(element_num) * 3 * n]);
  parallel_items(element_num, kElementGrain, [&](long long e) {
    element_internal_force(static_cast<int>(e), xyz, gp_stress,
                           &buffer[static_cast<std::size_t>(e) * 3 * n]);
  });
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[static_cast<std::size_t>(e) * n];
    const double* f = &buffer[static_cast<std::size_t>(e) * 3 * n];
    for (int i = 0; i < n; i++)
      for (int a = 0; a < 3; a++) Q[3 * static_cast<std::size_t>(nodes[i] - 1) + a] += f[3 * i + a];
  }
}

}  // namespace quarzel
