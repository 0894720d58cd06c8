#include "analysis/nonlinear_static.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/factor_and_solve.h"
#include "analysis/hexa8_modes_run.h"
#include "analysis/load_step_history.h"
#include "analysis/mesh_check.h"
#include "analysis/node_results.h"
#include "analysis/nonlinear_history.h"
#include "analysis/nonlinear_kernels.h"
#include "analysis/rank_assembly.h"
#include "analysis/reactions.h"
#include "fem/boundary_condition.h"
#include "fem/dmat.h"
#include "fem/element_check.h"
#include "fem/force_vector.h"
#include "fem/node_reorder.h"
#include "fem/rigid_condensation.h"
#include "fem/rigid_expansion.h"
#include "fem/rigid_nodes.h"
#include "model/element_traits.h"
#include "model/history_table.h"
#include "model/model_store.h"
#include "model/node_directions.h"
#include "model/report.h"
#include "model/run_results.h"
#include "model/settings.h"
#include "results/disp_file.h"
#include "results/result_file.h"
#include "results/run_history_files.h"
#include "solver/compressed_rows.h"

namespace quarzel {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// How a load step ended.
enum class StepEnd { kConverged, kNotConverged, kAbandoned, kFailed, kCancelled };

// The working arrays of one run; the state arrays themselves are node_cur and analysis_fields.
struct NonlinearRun {
  int npe = 8;
  int points = 8;
  std::vector<int> free_list, dof_map;
  int free_count = 0;  // equations after the supports (fn before a rigid condensation)
  DmatTable Dmat;
  CompressedRows full_rows;  // rows of the unsupported model, copied for every iteration
  int full_entries = 0;
  std::vector<double> du;  // increment of the last iteration, full numbering
  NonlinearHistory history;
  HistoryTable steps;       // one row per load step
  StressFields increments;  // of the last iteration; kept so that its arrays are sized once
  std::vector<double> midpoint_xyz;  // coordinates halfway through the last increment
  std::vector<double> force_value0, rigid_force_value0;
  double rigid_disp[6] = {0, 0, 0, 0, 0, 0};  // accumulated master increments of the rigid body
  // Hexahedra with incompatible modes (NL_HEXA8): their amplitudes, the internal force of the
  // last tangent (condensed) or state, and the squared mode residual of the state.
  bool modes = false;
  Hexa8ModesRun hexa8_modes;
  std::vector<double> modes_Q;
  double mode_residual2 = 0.0;
  const AnalysisProgress* progress = nullptr;
};

// The rigid body of one iteration: its nodes and the condensed numbering.
struct RigidIteration {
  RigidNodes rigid;
  RigidCondensed condensed;
};

bool element_type_is_supported() {
  if (element_type == ElementType::hexa8 || element_type == ElementType::tetra10) return true;
  report_error(
      "Error: the nonlinear static analysis has element kernels for 8-node hexahedra and "
      "10-node tetrahedra only; this model has element_type=%d (4-node tetrahedra); "
      "nothing was computed\n",
      code_number(element_type));
  return false;
}

void set_up(NonlinearRun& run) {
  run.npe = nodes_per_element();
  run.points = element_traits(element_type).integration_points;
  reorder_node_numbers(run.npe, "LMAX");
  max_element_band(&diag_num, run.npe);
  std::printf("diag_num=%d\n", diag_num);
  fem_node_n_dir();
  force_point();
  report_point_forces_without_node();
  number_free_dofs(run.free_list, run.dof_map);
  run.free_count = fn;
  make_Dmat(run.Dmat);

  run.full_entries = count_KM_entries(run.full_rows.row_len, run.full_rows.row_start, run.npe);
  run.full_rows.cols.assign(run.full_entries, 0);
  make_KM_index(run.full_rows.row_len, run.full_rows.row_start, run.full_rows.cols, run.npe);

  reset_analysis_state();
  run.modes = element_type == ElementType::hexa8 && NL_HEXA8 == 1;
  if (run.modes) run.hexa8_modes.reset();
  run.du.assign(fn_free, 0.0);
  allocate_step_results();
  run.history.allocate(mode_num, run.points);
  start_load_step_history(run.steps);
  for (int i = 0; i < force_num; i++) run.force_value0.push_back(force[i].value);
  for (int i = 0; i < rigid_force_num; i++) run.rigid_force_value0.push_back(rigid_force[i].value);
}

void scale_loads(const NonlinearRun& run, double factor) {
  for (int i = 0; i < force_num; i++) force[i].value = run.force_value0[i] * factor;
  for (int i = 0; i < rigid_force_num; i++)
    rigid_force[i].value = run.rigid_force_value0[i] * factor;
}

// The stiffness of this iteration, without the fixed DOFs; with the mode hexahedra also their
// condensed internal force.
void tangent_system(NonlinearRun& run, CompressedRows& rows, std::vector<double>& K, int& entries) {
  rows = run.full_rows;
  entries = run.full_entries;
  K.assign(entries, 0.0);
  if (run.modes)
    cal_K_modes(run.hexa8_modes, rows, K, run.Dmat, run.modes_Q);
  else
    cal_K_tangent(rows, K, node_cur.data(), analysis_fields.gp_stress.data(), run.Dmat, run.npe);
  std::vector<double> no_mass;
  if (bc_num > 0)
    eliminate_fix_index(entries, rows.row_len, rows.row_start, rows.cols, K, no_mass, run.dof_map);
  find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols, fn);
}

// Q over the free DOFs (and Q_full in full numbering) on the current state, condensed onto the
// rigid masters when there is a rigid body.
void internal_force(const NonlinearRun& run, const RigidIteration* body,
                    std::vector<double>& Q_full, std::vector<double>& Q) {
  if (run.modes) {
    Q_full = run.modes_Q;
  } else {
    Q_full.assign(fn_free, 0.0);
    cal_QF(node_cur.data(), analysis_fields.gp_stress.data(), Q_full.data());
  }
  Q.assign(run.free_count, 0.0);
  for (int i = 0; i < run.free_count; i++) Q[i] = Q_full[run.free_list[i]];
  if (body != nullptr)
    Q_Rigid(Q, run.free_count, run.free_list.data(), node_cur.data(), body->rigid, run.rigid_disp,
            body->condensed);
}

// Condenses K and F onto the six masters of the rigid body, about its reference point shifted by
// rigid_disp; fn becomes the condensed count.
bool condense_rigid(NonlinearRun& run, CompressedRows& rows, std::vector<double>& K, int& entries,
                    std::vector<double>& F, RigidIteration& body) {
  body.rigid = collect_rigid_nodes(run.free_list.data(), run.free_count);
  if (!K_F_Rigid(entries, rows.row_len, rows.row_start, rows.cols, K, F, run.free_list.data(),
                 node_cur.data(), body.rigid, run.rigid_disp, body.condensed))
    return false;
  F.resize(fn);
  find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols, fn);
  return true;
}

// The solution of the condensed system onto every free DOF, the master increments summed into
// rigid_disp (the expansion turns the body about the reference point from before them).
void expand_rigid(NonlinearRun& run, const RigidIteration& body, std::vector<double>& delta) {
  double master[6];
  for (int k = 0; k < 6; k++) master[k] = delta[body.condensed.rigid_index[k]];
  expand_rigid_displacements(delta, node_cur.data(), run.free_list.data(), run.free_count,
                             body.condensed.free_list.data(), body.condensed.fn_r, body.rigid,
                             one_rigid_body(body.condensed.rigid_index, run.rigid_disp));
  fn = run.free_count;
  for (int k = 0; k < 6; k++) {
    run.rigid_disp[k] += master[k];
    std::printf("rigid_disp[%d]:%.3e\n", k, run.rigid_disp[k]);
  }
}

double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

double residual_norm(const std::vector<double>& Q, const std::vector<double>& F) {
  double s = 0.0;
  for (std::size_t i = 0; i < Q.size(); i++) s += (Q[i] - F[i]) * (Q[i] - F[i]);
  return std::sqrt(s);
}

// Index of the first coordinate that is not finite, or -1.
long long first_non_finite_coordinate() {
  for (std::size_t p = 0; p < node_cur.size(); p++)
    if (!std::isfinite(node_cur[p])) return static_cast<long long>(p);
  return -1;
}

// The state after the increment delta (free DOFs; run.du holds it in full numbering). The mode
// hexahedra give their modes the increment of the condensation and evaluate the state afresh.
// Otherwise the strain increment is measured on the geometry halfway through the increment:
// there the gradient of a rigid rotation increment is skew, so a rotation strains nothing,
// whereas the end geometry gives it a stretch of (1 - cos dtheta) and the result would depend on
// the steps.
void update_stress(NonlinearRun& run, const std::vector<double>& delta) {
  if (run.modes) {
    update_modes(run.hexa8_modes, run.du.data());
    run.mode_residual2 = modes_state(run.hexa8_modes, run.Dmat, analysis_fields, run.modes_Q);
    return;
  }
  run.midpoint_xyz = node_cur;
  for (int i = 0; i < fn; i++) run.midpoint_xyz[run.free_list[i]] -= 0.5 * delta[i];
  cal_stress(delta.data(), run.dof_map.data(), run.midpoint_xyz.data(), run.Dmat, run.increments,
             &analysis_fields);
  analysis_fields.add(run.increments);
}

void print_iteration(const NonlinearIteration& i) {
  std::printf("Q:%e, F:%e, E:%e, E/F:%e\n", i.Q, i.F, i.E, i.ratio);
}

// One Newton iteration of step s: tangent, residual, solution, update and the new residual,
// recorded in `done` (ratio = |Q - F| / |F| after the update).
StepEnd iterate(NonlinearRun& run, int s, int it, NonlinearIteration& done,
                std::vector<double>& Q_full) {
  const Clock::time_point start = Clock::now();
  std::printf("########## Iteration: %d, %d/%d ##########\n", it, s + 1, mode_num);
  std::fill(run.du.begin(), run.du.end(), 0.0);
  CompressedRows rows;
  std::vector<double> K;
  int entries = 0;
  tangent_system(run, rows, K, entries);
  std::printf("Kmat Time:  %lf[s]\n", seconds_since(start));

  std::printf("Force Vector\n");
  std::vector<double> F(fn, 0.0);
  make_force_vector_time(F.data(), run.free_list.data());
  run.history.set_external_force(F, run.free_list);
  RigidIteration rigid_body;
  const RigidIteration* body = rigid_element_num > 0 ? &rigid_body : nullptr;
  if (body != nullptr) {
    if (!condense_rigid(run, rows, K, entries, F, rigid_body)) return StepEnd::kFailed;
    std::printf("K_F_Rigid Time:  %lf[s]\n", seconds_since(start));
  }
  std::vector<double> Q;
  internal_force(run, nullptr, Q_full, Q);
  std::printf("cal_QF Time:  %lf[s]\n", seconds_since(start));
  if (body != nullptr) {
    Q_Rigid(Q, run.free_count, run.free_list.data(), node_cur.data(), body->rigid, run.rigid_disp,
            body->condensed);
    std::printf("Q_Rigid Time:  %lf[s]\n", seconds_since(start));
  }
  // The loads of every step are fractions of these: without one no step can converge.
  if (norm(F) == 0.0) {
    report_error(
        "Error: %s: the model carries no load (F is zero on every free DOF), so E/F is not a "
        "number and no load step can converge; the analysis is stopped\n",
        model_file_name);
    fn = run.free_count;
    return StepEnd::kFailed;
  }
  std::vector<double> R(fn);
  for (int i = 0; i < fn; i++) R[i] = F[i] - Q[i];
  if (body != nullptr)
    for (int k = 0; k < 6; k++) {
      const int m = body->condensed.rigid_index[k];
      std::printf("[%d]:%e, %e\n", k, F[m], Q[m]);
    }

  std::printf("Force Vector Complete\n");
  std::printf("Static Analysis Start\n");
  std::vector<double> delta;
  const int* equation_dofs =
      body != nullptr ? body->condensed.free_list.data() : run.free_list.data();
  // The ranks assemble the tangent from the elements; a condensed rigid body is handed to them
  // from rank 0's matrix.
  const RankAssembly assembly =
      body != nullptr ? RankAssembly()
      : run.modes ? element_assembly(kModesTangent, run.dof_map, run.Dmat, &run.hexa8_modes.alpha)
                  : element_assembly(kTangentStiffness, run.dof_map, run.Dmat);
  if (!factor_and_solve(rows, K, R, equation_dofs, delta, run.progress, assembly).ok) {
    fn = run.free_count;
    return stop_here(run.progress) ? StepEnd::kCancelled : StepEnd::kFailed;
  }
  if (body != nullptr) expand_rigid(run, *body, delta);
  for (int i = 0; i < fn; i++) {
    const int p = run.free_list[i];
    node_cur[p] += delta[i];
    run.du[p] = delta[i];
  }
  update_stress(run, delta);
  std::printf("cal_stress Time:  %lf[s]\n", seconds_since(start));

  internal_force(run, body, Q_full, Q);
  done.Q = norm(Q);
  done.F = norm(F);
  done.E = std::sqrt(std::pow(residual_norm(Q, F), 2) + run.mode_residual2);
  done.ratio = done.E / done.F;
  print_iteration(done);
  return done.ratio < NL_CONV ? StepEnd::kConverged : StepEnd::kNotConverged;
}

// The resultant of the loads the step applied: the external force on the current coordinates,
// or with a rigid body the first rigid force at the body's current reference point.
ForceResultant step_loads(const NonlinearRun& run) {
  if (rigid_element_num == 0) return load_resultant(run.history.F_full, node_cur.data());
  ForceResultant loads;
  if (rigid_force_num == 0 || rigid_force[0].dir < 0 || rigid_force[0].dir > 5) return loads;
  double f[3] = {0.0, 0.0, 0.0}, at[3];
  for (int k = 0; k < 3; k++) at[k] = rigid_element[0].point[k] + run.rigid_disp[k];
  const int dir = rigid_force[0].dir;
  if (dir < 3) f[dir] = rigid_force[0].value;
  loads.add(f, at);
  if (dir >= 3) loads.moment[dir - 3] += rigid_force[0].value;
  return loads;
}

// Iterations of load step s until convergence or the last permitted iteration, recorded in
// `step`.
StepEnd load_step(NonlinearRun& run, int s, NonlinearStep& step) {
  std::printf("########## Force Iteration: %d ##########\n", s);
  step.step = s + 1;
  step.load_factor = static_cast<double>(s + 1) / mode_num;
  scale_loads(run, step.load_factor);
  StepEnd end = StepEnd::kNotConverged;
  std::vector<double> Q_full;
  char phase[32];
  std::snprintf(phase, sizeof phase, "load step %d", s + 1);
  for (int it = 0; it < iteration; it++) {
    report_progress(run.progress, phase, (s + static_cast<double>(it) / iteration) / mode_num);
    if (stop_here(run.progress)) return StepEnd::kCancelled;
    NonlinearIteration done;
    end = iterate(run, s, it, done, Q_full);
    if (end == StepEnd::kFailed || end == StepEnd::kCancelled) return end;
    step.iterations.push_back(done);
    step.converged = end == StepEnd::kConverged;
    if (end == StepEnd::kNotConverged && it < iteration - 1) {
      const long long p = first_non_finite_coordinate();
      if (p < 0) continue;
      std::printf("du[%lld]:%.3e\n", p, node_cur[p]);
      return StepEnd::kAbandoned;
    }
    run.history.store_step(s, analysis_fields, Q_full);
    store_step_stress(s, analysis_fields);
    record_step_state(step, Q_full, run.history.F_full, run.dof_map, step_loads(run));
    add_load_step_row(run.steps, step);
    report_history(run.progress, run.steps);
    break;
  }
  store_step_displacement(s);
  return end;
}

// Result file, history files and displacement history of a run whose every step converged,
// renamed into place together. A failed run replaces none of them: its first `sound` steps, the
// converged ones before the first that failed, go to a file of their own.
bool final_output(NonlinearRun& run, Clock::time_point start, bool failed, int sound) {
  std::printf("NLstatic Analysis Time:  %lf[s]\n", seconds_since(start));
  fn = fn_free;
  finish_node_results(run.dof_map);
  run_history = std::move(run.steps);
  if (!run_reactions.empty()) print_reactions(run_reactions.back());
  if (failed) return write_failed_run_history(sound, "load steps");
  FileGroup files;
  write_result_file_to_group(files);
  run.history.write_integ_stress("log/integ_stress.txt", &files);
  run.history.write_q("log/Q.txt", &files);
  return commit_run_history_files(files);
}

void report_failure(StepEnd end, int unconverged) {
  if (end == StepEnd::kFailed)
    report_error("The analysis failed: the load step could not be solved\n");
  if (end == StepEnd::kAbandoned)
    report_error("The analysis was abandoned: a node coordinate is not a finite number\n");
  if (unconverged > 0)
    report_warning(
        "Warning: %d load step(s) ended without convergence (E/F not below NL_CONV=%e)\n",
        unconverged, NL_CONV);
}

}  // namespace

NonlinearResult nonlinear_static(const AnalysisProgress* progress) {
  assert_store_owner();
  NonlinearResult result;
  clear_run_results();
  std::printf("element_type=%d\n", code_number(element_type));
  std::printf("element_num=%d,point_num=%d,fn=%d\n", element_num, point_num, fn);
  if (!element_type_is_supported() || !mesh_is_usable(nodes_per_element()) ||
      !materials_and_elements_valid() || !records_reach_the_mesh(true))
    return result;
  NonlinearRun run;
  run.progress = progress;
  report_progress(progress, "numbering", 0.0);
  if (stop_here(progress)) return result;
  set_up(run);
  const Clock::time_point start = Clock::now();
  int unconverged = 0, sound = 0;
  StepEnd end = StepEnd::kConverged;
  for (int s = 0; s < mode_num; s++) {
    result.steps.emplace_back();
    end = load_step(run, s, result.steps.back());
    if (end == StepEnd::kConverged && sound == s) sound++;
    if (end == StepEnd::kAbandoned || end == StepEnd::kFailed || end == StepEnd::kCancelled) break;
    if (end == StepEnd::kNotConverged) unconverged++;
    if (end == StepEnd::kNotConverged && NL_STATIC != 1) break;
  }
  scale_loads(run, 1.0);
  // A cancelled run leaves no file: the caller puts the store back as it was.
  if (end == StepEnd::kCancelled) {
    run_reactions.clear();
    fn = fn_free;
    return result;
  }
  const bool failed = unconverged > 0 || end == StepEnd::kFailed || end == StepEnd::kAbandoned;
  report_failure(end, unconverged);
  const bool written = final_output(run, start, failed, sound);
  result.ok = written && !failed;
  return result;
}

}  // namespace quarzel
