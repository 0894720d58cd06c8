/*
 * Empties three model store fields together before a new analysis.
 */
#include "model/run_results.h"

namespace quarzel {

void clear_run_results() {
  run_history.clear();
  run_reactions.clear();
  node_plastic_strain.clear();
}

}  // namespace quarzel
