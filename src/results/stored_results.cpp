/*
 * Describes the results of an analysis as a list of views: the entries point into the model
 * store's arrays and copy no field values, so the list must not outlive a resize of those arrays.
 * stored_results picks the layout by analysis type, and array lengths are checked against the
 * counts before an address is taken.
 */
#include "results/stored_results.h"

#include <cstddef>

#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/run_results.h"

namespace quarzel {

namespace {

size_t block_size() {
  return 3 * static_cast<size_t>(point_num);
}

bool eigen_sets(std::vector<StoredResult>& sets) {
  for (int k = 0; k < mode_num; k++) {
    // mode_order may be shorter than mode_num; modes beyond it keep their stored position. m, not
    // k, picks both vector and frequency.
    const int m = k < static_cast<int>(mode_order.size()) ? mode_order[k] : k;
    if (m < 0 || (m + 1) * block_size() > mode_vec.size() || m >= static_cast<int>(n_freq.size()))
      return false;
    sets.push_back({"mode", m, &mode_vec[m * block_size()], nullptr, "frequency", n_freq[m]});
  }
  return true;
}

bool step_sets(std::vector<StoredResult>& sets) {
  // A node_stress too short for all sets together leaves each of them without stresses.
  const bool with_stress = node_stress.size() >= 5 * block_size() * mode_num;
  const bool frames = ana_type == AnalysisType::explicit_dynamics;
  for (int m = 0; m < mode_num; m++) {
    if ((m + 1) * block_size() > mode_vec.size()) return false;
    sets.push_back({frames ? "frame" : "step", m, &mode_vec[m * block_size()],
                    with_stress ? &node_stress[5 * m * block_size()] : nullptr,
                    frames ? "time" : "step", frames ? m * d_time * output_frequency : m + 1.0});
    if (!frames && m < static_cast<int>(run_reactions.size()))
      sets.back().reactions = &run_reactions[m];
    const size_t nodes = static_cast<size_t>(point_num);
    if (frames && node_plastic_strain.size() >= (m + 1) * nodes)
      sets.back().plastic_strain = &node_plastic_strain[m * nodes];
  }
  return true;
}

}  // namespace

// After false, sets may still hold entries added before the check that failed.
bool stored_results(std::vector<StoredResult>& sets) {
  sets.clear();
  if (point_num <= 0 || mode_num < 0) return false;
  if (ana_type == AnalysisType::linear_static) {
    // Displacement block plus five stress blocks: 10 nodes make blocks of 30 values, so 180 are
    // needed.
    if (mode_num != 6 || mode_vec.size() < 6 * block_size()) return false;
    sets.push_back({"static", 0, mode_vec.data(), mode_vec.data() + block_size(), nullptr, 0.0});
    if (!run_reactions.empty()) sets.back().reactions = &run_reactions[0];
    return true;
  }
  return ana_type == AnalysisType::eigen ? eigen_sets(sets) : step_sets(sets);
}

}  // namespace quarzel
