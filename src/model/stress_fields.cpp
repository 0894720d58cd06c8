/*
 * Sizes, clears and sums the stress and strain arrays. Call reset on both the total and the
 * increment for the same model before adding.
 */
#include "model/stress_fields.h"

#include <cstddef>

#include "model/element_traits.h"
#include "model/model_store.h"

namespace quarzel {

void StressFields::reset() {
  // The cast comes first so that the product is not formed in int. Ten elements with 8 points each
  // give 10 * 8 * 6 = 480 values.
  const std::size_t gp =
      static_cast<std::size_t>(element_num) * element_traits(element_type).integration_points * 6;
  const std::size_t nodal = static_cast<std::size_t>(point_num) * 6;
  gp_stress.assign(gp, 0.0);
  gp_strain.assign(gp, 0.0);
  node_sig.assign(nodal, 0.0);
  node_eps.assign(nodal, 0.0);
}

void StressFields::add(const StressFields& increment) {
  // The loops run to this object's sizes, so the increment's arrays must be at least as long.
  for (std::size_t i = 0; i < gp_stress.size(); i++) gp_stress[i] += increment.gp_stress[i];
  for (std::size_t i = 0; i < gp_strain.size(); i++) gp_strain[i] += increment.gp_strain[i];
  for (std::size_t i = 0; i < node_sig.size(); i++) node_sig[i] += increment.node_sig[i];
  for (std::size_t i = 0; i < node_eps.size(); i++) node_eps[i] += increment.node_eps[i];
}

}  // namespace quarzel
