/*
 * Restarts the updated-geometry state from the first 3 * point_num values of node_xyz.
 */
#include "analysis/analysis_state.h"

#include <cstddef>

namespace quarzel {

void reset_analysis_state() {
  node_cur.assign(node_xyz.begin(), node_xyz.begin() + 3 * static_cast<std::size_t>(point_num));
  analysis_fields.reset();
}

}  // namespace quarzel
