// The history of a nonlinear static run, one row per load step: the load factor, the Newton
// iterations and the residual ratio it ended with, the largest displacement and the total
// support reaction.
#pragma once

#include <vector>

#include "analysis/nonlinear_static.h"
#include "model/history_table.h"
#include "model/reaction_results.h"

namespace quarzel {

// The columns and the default chart (the load factor against the largest displacement).
void start_load_step_history(HistoryTable& table);

// The state a step ended in, into its record: the largest displacement from node_cur and the
// reactions Q - F at the held DOFs of dof_map (Q_full the internal force of the state, F_full
// its external force, both in full numbering) with their moments about the origin on the
// current coordinates; the step's reactions beside its loads go to run_reactions.
void record_step_state(NonlinearStep& step, const std::vector<double>& Q_full,
                       const std::vector<double>& F_full, const std::vector<int>& dof_map,
                       const ForceResultant& loads);

// The step's row, from its record, and its console line.
void add_load_step_row(HistoryTable& table, const NonlinearStep& step);

}  // namespace quarzel
