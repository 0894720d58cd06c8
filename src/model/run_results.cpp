#include "model/run_results.h"

namespace quarzel {

HistoryTable run_history;
std::vector<SetReactions> run_reactions;
std::vector<double> node_plastic_strain;

void clear_run_results() {
  run_history.clear();
  run_reactions.clear();
  node_plastic_strain.clear();
}

}  // namespace quarzel
