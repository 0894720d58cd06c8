/*
 * Records how a nonlinear load step ended and turns the record into a table row and a console
 * line. The table is started once; after that record_step_state has to fill the step before
 * add_load_step_row reads it, since the row takes its displacement and reaction from there.
 */
#include "analysis/load_step_history.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/analysis_state.h"
#include "analysis/reactions.h"
#include "model/model_store.h"
#include "model/run_results.h"

namespace quarzel {

// The order of the twelve columns is the order of the values in add_load_step_row, so a change
// here needs the same change there. The returned indices tie the chart to its columns.
void start_load_step_history(HistoryTable& t) {
  t.clear();
  t.add_column("step", "-");
  const int factor = t.add_column("load_factor", "-");
  t.add_column("iterations", "-");
  t.add_column("residual_ratio", "-");
  const int displacement = t.add_column("max_displacement", "m");
  t.add_column("max_displacement_node", "-");
  for (const char* name : {"reaction_fx", "reaction_fy", "reaction_fz"}) t.add_column(name, "N");
  for (const char* name : {"reaction_mx", "reaction_my", "reaction_mz"}) t.add_column(name, "N m");
  t.charts.push_back({"Load factor against the largest displacement", displacement, {factor}});
}

void record_step_state(NonlinearStep& step, const std::vector<double>& Q_full,
                       const std::vector<double>& F_full, const std::vector<int>& dof_map,
                       const ForceResultant& loads) {
  std::vector<double> support(Q_full.size(), 0.0);
  // Formed at every DOF, free ones included, where it is the remaining imbalance; dof_map lets
  // sum_reactions pick out the held ones.
  for (std::size_t d = 0; d < support.size(); d++) support[d] = Q_full[d] - F_full[d];
  run_reactions.push_back(sum_reactions(support, dof_map, node_cur.data(), loads));
  step.reaction = run_reactions.back().total;
  // Reset first, so a reused record cannot keep an older maximum. The strict comparison below
  // keeps the lowest node on a tie, and if nothing has moved the result is length 0 at node index
  // 0.
  step.max_displacement = 0.0;
  step.max_displacement_node = 0;
  for (int n = 0; n < point_num; n++) {
    const std::size_t p = 3 * static_cast<std::size_t>(n);
    const double u[3] = {node_cur[p] - node_xyz[p], node_cur[p + 1] - node_xyz[p + 1],
                         node_cur[p + 2] - node_xyz[p + 2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (length > step.max_displacement) {
      step.max_displacement = length;
      step.max_displacement_node = n;
    }
  }
}

void add_load_step_row(HistoryTable& t, const NonlinearStep& step) {
  const int iterations = static_cast<int>(step.iterations.size());
  // The ratio of the last iteration; a step without iterations shows 0, which then does not mean
  // convergence.
  const double ratio = iterations > 0 ? step.iterations.back().ratio : 0.0;
  const ForceResultant& r = step.reaction;
  // The node index is stored from 0 and shown from 1, here and in the console line.
  const double row[] = {static_cast<double>(step.step),
                        step.load_factor,
                        static_cast<double>(iterations),
                        ratio,
                        step.max_displacement,
                        static_cast<double>(step.max_displacement_node + 1),
                        r.force[0],
                        r.force[1],
                        r.force[2],
                        r.moment[0],
                        r.moment[1],
                        r.moment[2]};
  t.add_row(row);
  std::printf(
      "Load step %d: load factor %.4e, %d iterations, E/F %.3e, largest displacement %.4e m at "
      "node %d, reaction (%.5e, %.5e, %.5e) N\n",
      step.step, step.load_factor, iterations, ratio, step.max_displacement,
      step.max_displacement_node + 1, r.force[0], r.force[1], r.force[2]);
}

}  // namespace quarzel
