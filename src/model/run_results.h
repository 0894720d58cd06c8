// What an analysis leaves besides the result sets of the model store: its history, the support
// reactions of its result sets and the equivalent plastic strain at the nodes. Filled by the
// drivers, read by the view, the exports and the run summary.
#pragma once

#include <vector>

#include "model/history_table.h"
#include "model/reaction_results.h"

namespace quarzel {

// The history of the last analysis (explicit: rows in time; nonlinear: one per load step).
extern HistoryTable run_history;
// The reactions of the last analysis's result sets, in result-set order (static: one,
// nonlinear: one per load step; empty for the others).
extern std::vector<SetReactions> run_reactions;
// The equivalent plastic strain at the nodes, point_num values per result set (explicit frames
// of a plastic run; empty otherwise).
extern std::vector<double> node_plastic_strain;

// All three emptied: a new model, or an analysis starting.
void clear_run_results();

}  // namespace quarzel
