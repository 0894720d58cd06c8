// The state of the updated-geometry analyses (nonlinear static and explicit dynamics): current
// node coordinates (node_cur) and the stress and strain summed from their increments
// (analysis_fields), both fields of the model store, kept after a run for the view.
#pragma once

#include "model/model_store.h"

namespace quarzel {

// node_cur = node_xyz and analysis_fields zeroed, for the loaded model.
void reset_analysis_state();

}  // namespace quarzel
