// The history of a nonlinear static run, one row per load step: the load factor, the Newton
// iterations and the residual ratio it ended with, the largest displacement and the total
// support reaction; the step's reactions go to run_reactions.
#pragma once

#include <vector>

#include "model/history_table.h"
#include "model/reaction_results.h"

namespace quarzel {

// The columns and the default chart (the load factor against the largest displacement).
void start_load_step_history(HistoryTable& table);

// What one load step ended with.
struct LoadStepEnd {
  int step = 0;  // 1-based
  double load_factor = 0.0;
  int iterations = 0;
  double residual_ratio = 0.0;  // E/F of the last iteration
};

// The row of a step: the displacement from node_cur, the reactions Q - F at the held DOFs of
// dof_map (Q_full the internal force of the step's state, F_full its external force, both in
// full numbering), their moments about the origin on the current coordinates, beside the loads.
void add_load_step_row(HistoryTable& table, const LoadStepEnd& end,
                       const std::vector<double>& Q_full, const std::vector<double>& F_full,
                       const std::vector<int>& dof_map, const ForceResultant& loads);

}  // namespace quarzel
