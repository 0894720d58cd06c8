// What an analysis leaves besides the result sets of the model store (its fields run_history,
// run_reactions and node_plastic_strain, model/store_fields.h).
#pragma once

#include "model/model_store.h"

namespace quarzel {

// The three emptied: an analysis starting.
void clear_run_results();

}  // namespace quarzel
