/*
 * Keeps the displacement and stress frames of a run in flat global arrays. allocate_step_results
 * must come first, with mode_num set, because the store functions index without a bounds check.
 * finish_node_results comes last, since it derives von Mises stresses from the components already
 * stored.
 */
#include "analysis/node_results.h"

#include <cstddef>
#include <numeric>

#include "fem/stress_recovery.h"
#include "model/model_store.h"

namespace quarzel {

void allocate_step_results() {
  const std::size_t steps = mode_num > 0 ? mode_num : 0;
  mode_vec.assign(steps * fn_free, 0.0);
  node_stress.assign(steps * 5 * fn_free, 0.0);
  n_freq.assign(steps, 0.0);
  mode_order.resize(steps);
  std::iota(mode_order.begin(), mode_order.end(), 0);
}

// With fn_free = 30, step 2 starts at 5 * 2 * 30 = 300, and syy of node index 4 lies at 300 + 30 +
// 13 = 343.
void store_step_stress(int s, const StressFields& f) {
  const std::size_t block = fn_free;
  double* out = &node_stress[static_cast<std::size_t>(5 * s) * block];
  for (int n = 0; n < point_num; n++)
    for (int c = 0; c < 3; c++) {
      const std::size_t slot = 3 * static_cast<std::size_t>(n) + c;
      out[block + slot] = f.node_sig[6 * n + c];
      out[2 * block + slot] = f.node_sig[6 * n + 3 + c];
      out[3 * block + slot] = f.node_eps[6 * n + c];
      out[4 * block + slot] = f.node_eps[6 * n + 3 + c];
    }
}

// Total displacement from the original coordinates, not the increment since the previous frame.
void store_step_displacement(int s) {
  double* out = &mode_vec[static_cast<std::size_t>(s) * fn_free];
  for (int p = 0; p < fn_free; p++) out[p] = node_cur[p] - node_xyz[p];
}

// Reads the component blocks and writes only the von Mises block and supported displacements, so
// repeating the call changes nothing.
void finish_node_results(const std::vector<int>& dof_map) {
  const std::size_t block = fn_free;
  for (int s = 0; s < mode_num; s++) {
    double* out = &node_stress[static_cast<std::size_t>(5 * s) * block];
    for (int n = 0; n < point_num; n++) {
      const std::size_t slot = 3 * static_cast<std::size_t>(n);
      const double stress[6] = {out[block + slot],         out[block + slot + 1],
                                out[block + slot + 2],     out[2 * block + slot],
                                out[2 * block + slot + 1], out[2 * block + slot + 2]};
      out[slot] = mises_stress(stress);
      out[slot + 1] = out[slot + 2] = 0.0;
    }
    double* u = &mode_vec[static_cast<std::size_t>(s) * block];
    for (int p = 0; p < fn_free; p++)
      if (dof_map[p] < 0) u[p] = 0.0;
  }
}

}  // namespace quarzel
