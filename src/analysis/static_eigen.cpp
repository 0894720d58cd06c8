/*
 * Runs a linear static or an eigenvalue analysis on the model in the global store. Both share the
 * checks, the numbering and the assembly of compressed K and M with the held DOFs removed; then
 * the eigen stage takes the matrices, or run_static builds the loads, solves, recovers stresses
 * and sums the reactions. Two global counts steer the steps: fn_free is the full number of DOFs,
 * despite its name, while fn is the number of equations during the solution. fn is set back to
 * fn_free before the results are used, so steps that need the equation count must come earlier.
 */
#include "analysis/static_eigen.h"

#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "analysis/eigen_stage.h"
#include "analysis/factor_and_solve.h"
#include "analysis/mesh_check.h"
#include "analysis/rank_assembly.h"
#include "analysis/reactions.h"
#include "analysis/static_rigid.h"
#include "fem/boundary_condition.h"
#include "fem/dmat.h"
#include "fem/element_check.h"
#include "fem/element_matrices.h"
#include "fem/force_vector.h"
#include "fem/node_reorder.h"
#include "fem/stress_recovery.h"
#include "model/history_table.h"
#include "model/model_store.h"
#include "model/node_directions.h"
#include "model/report.h"
#include "model/run_results.h"
#include "model/settings.h"
#include "results/result_file.h"
#include "solver/compressed_rows.h"
#include "solver/skyline.h"

namespace quarzel {

namespace {

// The stiffness and mass of the supported structure, reduced to the fn free DOFs.
struct ReducedSystem {
  // The two lists are inverse to each other: free_list[k] is the DOF of equation k, and dof_map
  // holds -1 for a held DOF.
  std::vector<int> free_list, dof_map;
  DmatTable Dmat;
  CompressedRows rows;
  std::vector<double> K, M;
  HeldRows held;  // of a static run, for its reactions
};

// Mass total, skyline size and storage of the unsupported matrix, as the user sizes memory by them.
void print_assembly_figures(const ReducedSystem& s, int entries) {
  std::printf("[K],[M] element num=%d\n", entries);
  std::printf("fn=%d,diag_num=%d\n", fn, diag_num);
  std::printf("fn_free=%d\n", fn_free);
  double mass = 0.0;
  for (int k = 0; k < entries; k++) mass += s.M[k];
  // The mass matrix carries the body's mass once for each of the three directions, so its entries
  // sum to three times the mass: 6 for a body of 2 kg.
  std::printf("Mass total=%e[kg]\n", mass / 3.0);
  SkylineProfile unsupported;
  skyline_profile(unsupported, s.rows, fn_free);
  std::printf(" Ls_num=%lld\n", unsupported.Ls_num);
  long long K_num2 = 0;
  for (int r = 0; r < fn_free; r++) K_num2 += s.rows.row_len[r];
  std::printf(" K_num2=%lld\n", K_num2);
  std::printf(" [K]memory size=%10.1f[MB]\n", static_cast<double>(K_num2) * 8 / 1000000);
}

// Numbering, supports, elasticity and the compressed K and M without the supported DOFs.
void build_reduced_system(ReducedSystem& s, int npe) {
  number_free_dofs(s.free_list, s.dof_map);
  make_Dmat(s.Dmat);

  std::printf("Make [K],[M]\n");
  // The pass that counts comes first because it fixes the row starts and the size of cols, K and
  // M; the column indices must then be in place before values are added.
  int entries = count_KM_entries(s.rows.row_len, s.rows.row_start, npe);
  s.rows.cols.assign(entries, 0);
  make_KM_index(s.rows.row_len, s.rows.row_start, s.rows.cols, npe);
  find_diag_index(s.rows.diag_pos, s.rows.row_len, s.rows.row_start, s.rows.cols, fn_free);
  std::printf("K,M sparse\n");
  s.K.assign(entries, 0.0);
  s.M.assign(entries, 0.0);
  std::printf(" Calculate K,M sparse\n");
  calculate_KM_sparse(s.rows.row_len.data(), s.rows.row_start.data(), s.rows.cols.data(),
                      s.K.data(), s.M.data(), s.Dmat, npe);
  print_assembly_figures(s, entries);
  if (bc_num > 0) {
    // The rows have to be copied now, since the elimination below removes them from K. Only a
    // static run reads them, so an eigen run is spared the memory.
    if (ana_type == AnalysisType::linear_static) keep_held_rows(s.rows, s.K, s.dof_map, s.held);
    std::printf(" Eliminate fix index\n");
    eliminate_fix_index(entries, s.rows.row_len, s.rows.row_start, s.rows.cols, s.K, s.M,
                        s.dof_map);
    // Elimination moves the entries, so the diagonal positions found earlier no longer hold; the
    // search now covers fn rows instead of fn_free.
    find_diag_index(s.rows.diag_pos, s.rows.row_len, s.rows.row_start, s.rows.cols, fn);
    std::printf(" Eliminate fix index Complete\n");
  }
  std::printf("K,M sparse complete\n");
}

// Factorisation and solution: u (fn values) or not ok. equation_dofs names the DOF of every
// equation for the report of a failed pivot. The ranks assemble the stiffness from the elements
// unless a rigid condensation has changed it.
DirectSolution solve_static(const ReducedSystem& s, const std::vector<double>& F,
                            const std::vector<int>& equation_dofs, std::vector<double>& u,
                            const AnalysisProgress* progress, bool condensed) {
  std::printf("Static Analysis Start\n");
  std::printf("temp_n:%d\n", diag_num > 0 ? fn / diag_num : 0);
  // The assembly refers to dof_map and Dmat in s without copying them, so s must stay unchanged
  // until the solve returns. After a condensation the elements no longer add up to s.K, and an
  // empty assembly is passed.
  const RankAssembly assembly =
      condensed ? RankAssembly() : element_assembly(kStiffness, s.dof_map, s.Dmat);
  return factor_and_solve(s.rows, s.K, F, equation_dofs.data(), u, progress, assembly);
}

// Six result blocks of fn_free values: displacements, von Mises, stresses and strains.
void store_static_results(const ReducedSystem& s, const std::vector<double>& u, int npe) {
  // Taken before fn is widened below: u has one value per equation, while the result blocks have
  // one per DOF.
  const int free_count = fn;
  mode_num = 6;
  mode_vec.assign(6 * static_cast<size_t>(fn_free), 0.0);
  // Spreads the solution into the first block: with free_list[0] = 3, u[0] goes to entry 3. Held
  // DOFs keep the zero from the assign above.
  for (int k = 0; k < free_count; k++) mode_vec[s.free_list[k]] = u[k];
  fn = fn_free;
  std::printf("Strain Analysis\n");
  element_stress_strain(s.Dmat);
  mean_stress_strain(npe);
  cal_mises_stress();
  std::printf("Strain Analysis Complete\n");
  mode_order.resize(6);
  std::iota(mode_order.begin(), mode_order.end(), 0);
  // A static run has no frequencies; the six result sets carry zeros so every table has mode_num
  // rows.
  n_freq.assign(6, 0.0);
}

StaticStage run_static(ReducedSystem& s, int npe, const AnalysisProgress* progress) {
  StaticStage stage;
  // A static solution needs no mass, and swapping in an empty vector gives its memory back before
  // the factorisation, where clear() would keep it.
  s.M = std::vector<double>();
  report_progress(progress, "load vector", 0.0);
  std::printf("Force Vector\n");
  std::vector<double> F(fn, 0.0);
  make_force_vector(F.data(), s.free_list.data(), s.rows.row_len.data(), s.rows.row_start.data(),
                    s.rows.cols.data(), s.K.data());
  std::printf("Force Vector Complete\n");
  const int free_count = fn;
  // Taken while F still matches s.free_list entry by entry; with rigid elements the value is
  // replaced after the solve.
  ForceResultant loads = load_resultant(F, s.free_list.data(), free_count, node_xyz.data());
  StaticRigid rigid;
  const bool with_rigid = rigid_element_num > 0;
  if (with_rigid && !condense_static_rigid(rigid, s.rows, s.K, F, s.free_list)) {
    report_error("The analysis failed; no results were stored\n");
    return stage;
  }
  std::vector<double> u;
  // With rigid elements the equations are those of the condensed system, so its own list is passed
  // to name the right DOF for a failed pivot.
  const DirectSolution solution = solve_static(
      s, F, with_rigid ? rigid.condensed.free_list : s.free_list, u, progress, with_rigid);
  stage.factor_blocks = solution.factor_blocks;
  bool solved = solution.ok;
  if (with_rigid) loads = rigid_load_resultant(rigid, F);
  // Storing reads u in the order of s.free_list, so a condensed solution must be expanded first.
  if (solved && with_rigid) expand_static_rigid(rigid, u, s.free_list);
  // solved is part of the loop condition: a failed solve skips the scan, and the first bad value
  // ends it after one message.
  for (size_t k = 0; solved && k < u.size(); k++)
    if (!std::isfinite(u[k])) {
      report_error("Error: the displacement of equation %zu is not finite\n", k);
      solved = false;
    }
  if (!solved) {
    // A cancelled run also ends up here, but it is no failure and gets no error message.
    if (!cancel_requested(progress)) report_error("The analysis failed; no results were stored\n");
    return stage;
  }
  report_progress(progress, "recovery", 0.0);
  // The last cancel check in this function; from here on the result arrays of the store are
  // overwritten.
  if (cancel_requested(progress)) return stage;
  store_static_results(s, u, npe);
  const bool written = write_result_file();
  // The first fn_free values are the displacement block in full numbering, which the column
  // indices of the held rows refer to. Without supports no rows were kept, and the reactions come
  // out as zero.
  const std::vector<double> u_full(mode_vec.begin(), mode_vec.begin() + fn_free);
  run_reactions = {
      sum_reactions(held_row_forces(s.held, u_full), s.dof_map, node_xyz.data(), loads)};
  print_reactions(run_reactions[0]);
  // The reactions are stored and printed even if the result file could not be written, but the
  // stage then counts as failed.
  stage.ok = written;
  return stage;
}

}  // namespace

bool run_static_eigen(const AnalysisProgress* progress, EigenStage* eigen, StaticStage* statics) {
  assert_store_owner();
  clear_run_results();
  std::printf("element_type=%d\n", code_number(element_type));
  const int npe = nodes_per_element();
  std::printf("element_num=%d,point_num=%d,fn=%d\n", element_num, point_num, fn);
  if (!mesh_is_usable(npe) || !materials_and_elements_valid() ||
      !records_reach_the_mesh(ana_type != AnalysisType::eigen))
    return false;
  report_progress(progress, "numbering", 0.0);
  if (stop_here(progress)) return false;
  apply_ordering_policy(&diag_num, npe);
  fem_node_n_dir();
  force_point();

  report_progress(progress, "assembly", 0.0);
  if (stop_here(progress)) return false;
  ReducedSystem s;
  build_reduced_system(s, npe);
  if (stop_here(progress)) return false;
  bool ok = false;
  if (ana_type == AnalysisType::eigen) {
    EigenStage stage = run_eigen_stage(s.rows, s.K, s.M, s.free_list, progress,
                                       element_assembly(kShiftedStiffness, s.dof_map, s.Dmat));
    // ok is read before the stage is moved out to the caller, who may pass null when only the
    // status matters.
    ok = stage.ok;
    if (eigen != nullptr) *eigen = std::move(stage);
  } else {
    const StaticStage stage = run_static(s, npe, progress);
    ok = stage.ok;
    if (statics != nullptr) *statics = stage;
  }
  // The model store always sees full-length vectors, also after a failed run.
  fn = fn_free;
  if (!ok && stop_here(progress)) return false;
  return ok;
}

}  // namespace quarzel
