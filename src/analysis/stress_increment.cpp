#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "analysis/nonlinear_kernels.h"
#include "fem/small_dense.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// Per element: the strain and stress increments of its points into inc (layout of gp_stress)
// and, for every local node, 6 stress then 6 strain values into nodal (12 per node).
void element_stress_increment(int e, const double* du_full, const double* xyz,
                              const DmatTable& Dmat, StressFields& inc, double* nodal) {
  const int n = element_type == 2 ? 10 : 8;
  const int points = integration_points_per_element(element_type);
  double* sig = &inc.gp_stress[static_cast<std::size_t>(e) * points * 6];
  double* eps = &inc.gp_strain[static_cast<std::size_t>(e) * points * 6];
  ElementGradients eg;
  if (!element_gradients(e, xyz, eg)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::fill(sig, sig + points * 6, nan);
    std::fill(eps, eps + points * 6, nan);
    std::fill(nodal, nodal + 12 * n, nan);
    return;
  }
  double D[6][6];
  material_D(Dmat, element_material(e), D);
  double u[30];
  const int* nodes = &ele_node[static_cast<std::size_t>(e) * n];
  for (int i = 0; i < n; i++)
    for (int a = 0; a < 3; a++) u[3 * i + a] = du_full[3 * static_cast<std::size_t>(nodes[i] - 1) + a];
  for (int p = 0; p < points; p++) {
    point_strain(eg.g[p], n, u, eps + 6 * p);
    blockwise_stress(D, eps + 6 * p, sig + 6 * p);
  }
  for (int i = 0; i < n; i++) {
    const int p = hexa8_node_point[i];
    std::copy(sig + 6 * p, sig + 6 * p + 6, nodal + 12 * i);
    std::copy(eps + 6 * p, eps + 6 * p + 6, nodal + 12 * i + 6);
  }
}

}  // namespace

void cal_stress(const double* du, const int* dof_map, const double* xyz, const DmatTable& Dmat,
                StressFields& increments) {
  increments.reset();
  if (element_type != 0 && element_type != 2) return;
  const int n = element_type == 2 ? 10 : 8;
  std::vector<double> du_full(static_cast<std::size_t>(fn_free), 0.0);
  for (int p = 0; p < fn_free; p++)
    if (dof_map[p] >= 0) du_full[p] = du[dof_map[p]];
  std::vector<double> nodal(static_cast<std::size_t>(element_num) * 12 * n);
#pragma omp parallel for schedule(static) num_threads(std::max(N_THREADS, 1))
  for (int e = 0; e < element_num; e++)
    element_stress_increment(e, du_full.data(), xyz, Dmat, increments,
                             &nodal[static_cast<std::size_t>(e) * 12 * n]);
  // Nodal sums in element order, then the mean over the elements that use each node.
  std::vector<int> uses(point_num, 0);
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[static_cast<std::size_t>(e) * n];
    const double* v = &nodal[static_cast<std::size_t>(e) * 12 * n];
    for (int i = 0; i < n; i++) {
      const std::size_t node = nodes[i] - 1;
      uses[node]++;
      for (int k = 0; k < 6; k++) {
        increments.node_sig[6 * node + k] += v[12 * i + k];
        increments.node_eps[6 * node + k] += v[12 * i + 6 + k];
      }
    }
  }
  for (int node = 0; node < point_num; node++)
    if (uses[node] > 0)
      for (int k = 0; k < 6; k++) {
        increments.node_sig[6 * static_cast<std::size_t>(node) + k] /= uses[node];
        increments.node_eps[6 * static_cast<std::size_t>(node) + k] /= uses[node];
      }
}

}  // namespace quarzel
