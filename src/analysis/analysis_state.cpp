/*
 * Holds the running totals of the updated-geometry analyses and sizes them from the loaded model.
 * A reset has to follow each model change, because add runs over the sizes of the totals and reads
 * the increment at the same indices.
 */
#include "analysis/analysis_state.h"

#include <cstddef>

#include "model/model_store.h"

namespace quarzel {

std::vector<double> node_cur;
StressFields analysis_fields;

int integration_points_per_element(int type) {
  return type == 1 ? 1 : (type == 2 ? 4 : 8);
}

void StressFields::reset() {
  // The cast comes first so that the product is formed in size_t: 1000 hexahedra give 1000 * 8 * 6
  // = 48000 entries.
  const std::size_t gp = static_cast<std::size_t>(element_num) *
                         integration_points_per_element(element_type) * 6;
  const std::size_t nodal = static_cast<std::size_t>(point_num) * 6;
  gp_stress.assign(gp, 0.0);
  gp_strain.assign(gp, 0.0);
  node_sig.assign(nodal, 0.0);
  node_eps.assign(nodal, 0.0);
}

void StressFields::add(const StressFields& increment) {
  for (std::size_t i = 0; i < gp_stress.size(); i++) gp_stress[i] += increment.gp_stress[i];
  for (std::size_t i = 0; i < gp_strain.size(); i++) gp_strain[i] += increment.gp_strain[i];
  for (std::size_t i = 0; i < node_sig.size(); i++) node_sig[i] += increment.node_sig[i];
  for (std::size_t i = 0; i < node_eps.size(); i++) node_eps[i] += increment.node_eps[i];
}

void reset_analysis_state() {
  node_cur.assign(node_xyz.begin(), node_xyz.begin() + 3 * static_cast<std::size_t>(point_num));
  analysis_fields.reset();
}

}  // namespace quarzel
