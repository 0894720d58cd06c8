/*
 * Carries the incompatible-mode element over the loaded model: condensed tangents and forces, mode
 * amplitudes, stresses and residuals. reset sizes the arrays that the other steps index by
 * element, so it comes first. cal_K_modes leaves a condensation per element in the run, and
 * update_modes reads it back with the nodal increment solved from that tangent. Elements are
 * worked in parallel into slices of their own, while forces at shared nodes are summed serially.
 */
#include "analysis/hexa8_modes_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

#include "analysis/nonlinear_kernels.h"
#include "fem/element_chunk_assembly.h"
#include "fem/small_dense.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// Marks the results of a failed element: a sum that takes a not-a-number becomes one itself, so
// the failure reaches the totals.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reference coordinates X and nodal displacements u (node_cur - node_xyz) of element e.
void element_coordinates(int e, double X[8][3], double u[24]) {
  const int* nodes = &ele_node[8 * static_cast<std::size_t>(e)];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) {
      // Node numbers start at 1: node 5 with a = 2 gives 3 * 4 + 2 = 14. Widening before the
      // product keeps a large model from overflowing int.
      const std::size_t p = 3 * static_cast<std::size_t>(nodes[i] - 1) + a;
      X[i][a] = node_xyz[p];
      u[3 * i + a] = node_cur[p] - node_xyz[p];
    }
}

// q (24, element order) added into Q_full by the element's nodes, in element order.
void scatter_in_element_order(const std::vector<double>& q, std::vector<double>& Q_full) {
  // Serial because elements share nodes: threads would race on the entries, and a varying order
  // would change the rounding.
  Q_full.assign(fn_free, 0.0);
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[8 * static_cast<std::size_t>(e)];
    for (int i = 0; i < 8; i++)
      for (int a = 0; a < 3; a++)
        Q_full[3 * static_cast<std::size_t>(nodes[i] - 1) + a] +=
            q[24 * static_cast<std::size_t>(e) + 3 * i + a];
  }
}

}  // namespace

bool condensed_element(int e, const double* alpha, const DmatTable& Dmat, double* K_c, double q[24],
                       Hexa8ModesCondensation& c) {
  double X[8][3], u[24], D[6][6], r[kModesDofs];
  // One buffer of 1089 doubles per thread, since cal_K_modes forms elements concurrently.
  static thread_local double K[kModesDofs * kModesDofs];
  element_coordinates(e, X, u);
  material_D(Dmat, element_material(e), D);
  Hexa8ModesReference ref;
  // Stops at the first stage that fails, so K_c, q and c are not to be used on false.
  return hexa8_modes_reference(X, ref) && hexa8_modes_response(ref, D, u, alpha, r, K, nullptr) &&
         condense_hexa8_modes(K, r, K_c, q, c);
}

void Hexa8ModesRun::reset() {
  alpha.assign(9 * static_cast<std::size_t>(element_num), 0.0);
  // Zeroed condensations give zero mode increments until cal_K_modes has filled them.
  condensation.assign(element_num, Hexa8ModesCondensation{});
}

void cal_K_modes(Hexa8ModesRun& run, const CompressedRows& rows, std::vector<double>& K_values,
                 const DmatTable& Dmat, std::vector<double>& Q_full) {
  std::vector<double> q(24 * static_cast<std::size_t>(element_num));
  auto fill = [&](int e, double* const* mats) {
    double* q_e = &q[24 * static_cast<std::size_t>(e)];
    if (condensed_element(e, &run.alpha[9 * static_cast<std::size_t>(e)], Dmat, mats[0], q_e,
                          run.condensation[e]))
      return;
    std::fill(mats[0], mats[0] + 24 * 24, kNaN);
    std::fill(q_e, q_e + 24, kNaN);
  };
  double* values[1] = {K_values.data()};
  assemble_element_matrices(8, 1, fill, values, rows.row_len.data(), rows.row_start.data(),
                            rows.cols.data());
  std::printf(" Calculate K sparse Complete\n");
  scatter_in_element_order(q, Q_full);
}

void update_modes(Hexa8ModesRun& run, const double* du) {
  parallel_items(element_num, kElementGrain, [&](long long e) {
    const int* nodes = &ele_node[8 * static_cast<std::size_t>(e)];
    double du_e[24], dalpha[9];
    for (int i = 0; i < 8; i++)
      for (int a = 0; a < 3; a++)
        du_e[3 * i + a] = du[3 * static_cast<std::size_t>(nodes[i] - 1) + a];
    hexa8_mode_increment(run.condensation[e], du_e, dalpha);
    double* alpha = &run.alpha[9 * static_cast<std::size_t>(e)];
    // Accumulates, so a second call with the same du would count the increment twice.
    for (int m = 0; m < 9; m++) alpha[m] += dalpha[m];
  });
}

double modes_state(const Hexa8ModesRun& run, const DmatTable& Dmat, StressFields& fields,
                   std::vector<double>& Q_full) {
  fields.reset();
  std::vector<double> q(24 * static_cast<std::size_t>(element_num));
  std::vector<double> mode_residual(element_num);
  parallel_items(element_num, kElementGrain, [&](long long el) {
    const int e = static_cast<int>(el);
    double X[8][3], u[24], D[6][6], r[kModesDofs];
    element_coordinates(e, X, u);
    material_D(Dmat, element_material(e), D);
    Hexa8ModesReference ref;
    Hexa8ModesPoints points;
    // No tangent is asked for, hence Q_full gets the plain r_u and not the condensed force of
    // cal_K_modes; the two agree where the mode residual is zero.
    const bool ok = hexa8_modes_reference(X, ref) &&
                    hexa8_modes_response(ref, D, u, &run.alpha[9 * static_cast<std::size_t>(e)], r,
                                         nullptr, &points);
    // 48 is 8 points of 6 components: element 2, point 3, component 1 lies at 96 + 18 + 1 = 115.
    double* sig = &fields.gp_stress[48 * static_cast<std::size_t>(e)];
    double* eps = &fields.gp_strain[48 * static_cast<std::size_t>(e)];
    for (int p = 0; p < 8; p++)
      for (int k = 0; k < 6; k++) {
        sig[6 * p + k] = ok ? points.stress[p][k] : kNaN;
        eps[6 * p + k] = ok ? points.strain[p][k] : kNaN;
      }
    double sum = 0.0;
    for (int i = 0; i < 9; i++) sum += r[24 + i] * r[24 + i];
    mode_residual[e] = ok ? sum : kNaN;
    for (int s = 0; s < 24; s++) q[24 * static_cast<std::size_t>(e) + s] = ok ? r[s] : kNaN;
  });
  scatter_in_element_order(q, Q_full);
  // Node values: the mean over the node's elements of the point nearest it, in element order.
  std::vector<int> uses(point_num, 0);
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[8 * static_cast<std::size_t>(e)];
    for (int i = 0; i < 8; i++) {
      const std::size_t node = nodes[i] - 1;
      const std::size_t ip = 8 * static_cast<std::size_t>(e) + hexa8_node_point[i];
      uses[node]++;
      for (int k = 0; k < 6; k++) {
        fields.node_sig[6 * node + k] += fields.gp_stress[6 * ip + k];
        fields.node_eps[6 * node + k] += fields.gp_strain[6 * ip + k];
      }
    }
  }
  // The test on uses[n] leaves a node without elements as the reset left it instead of dividing by
  // zero.
  for (int n = 0; n < point_num; n++)
    for (int k = 0; k < 6 && uses[n] > 0; k++) {
      fields.node_sig[6 * static_cast<std::size_t>(n) + k] /= uses[n];
      fields.node_eps[6 * static_cast<std::size_t>(n) + k] /= uses[n];
    }
  double total = 0.0;
  // Added in element order outside the parallel loop, so the total does not depend on the threads.
  for (double v : mode_residual) total += v;
  return total;
}

}  // namespace quarzel
