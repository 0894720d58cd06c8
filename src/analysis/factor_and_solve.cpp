/*
 * Takes an assembled system to its solution: profile, block division, solver choice, disk check
 * for the skyline method, factorisation, then substitution. Each step works on the same
 * DirectFactor, so the order is fixed. An early return hands back a result whose ok is still false
 * but whose block count is already set.
 */
#include "analysis/factor_and_solve.h"

#include <cstdio>

#include "model/model_store.h"
#include "model/report.h"
#include "model/settings.h"
#include "solver/direct_factor.h"
#include "solver/disk_check.h"

namespace quarzel {

namespace {

// Names the DOF, node and position of a failed pivot so that the user can find the missing support.
void report_singular_dof(const int* dof_of_row, int row) {
  // For example dof 7 gives node 7 / 3 = 2, counted from 0, and direction 7 % 3 = 1, which is y.
  const int dof = dof_of_row[row];
  const int node = dof / 3;
  report_error(
      "Error: the stiffness matrix is singular at equation %d: DOF %d, node %d, direction %c "
      "(%e,%e,%e); the model is not supported against rigid motion or is a mechanism\n",
      row, dof, node, "xyz"[dof % 3], node_xyz[3 * node], node_xyz[3 * node + 1],
      node_xyz[3 * node + 2]);
}

}  // namespace

DirectSolution factor_and_solve(const CompressedRows& rows, const std::vector<double>& K,
                                const std::vector<double>& F, const int* dof_of_row,
                                std::vector<double>& u, const AnalysisProgress* progress,
                                const RankAssembly& assembly) {
  DirectFactor f;
  f.assembly = assembly;
  skyline_profile(f.sky, rows, fn);
  divide_L_blocks(f.sky, DIV_MEMORY_SIZE, diag_num, f.blocks);
  DirectSolution solution;
  solution.factor_blocks = f.blocks.count;
  std::printf("[L] division:%d\n", f.blocks.count);
  std::printf("[L]memory size=%10.1f[MB]\n", factor_memory_mb(f.sky));
  choose_factor_method(f, rows, fn, FactorUse{});
  if (f.method == FactorMethod::skyline && !factor_files_fit_on_disk(factor_memory_mb(f.sky)))
    return solution;
  std::printf("LU K_sparse\n");
  const LdlResult factor = factor_direct(f, K, rows, STATIC_PIVOT_TOLERANCE, progress);
  // Tested before ok, so that a cancelled run is not reported as a singular matrix.
  if (factor.cancelled) return solution;
  if (!factor.ok) {
    // A negative bad_row names no equation and must not index dof_of_row.
    if (factor.bad_row >= 0) report_singular_dof(dof_of_row, factor.bad_row);
    return solution;
  }
  std::printf("LU K_sparse complete\n");
  report_progress(progress, "solve", 0.0);
  if (cancel_requested(progress)) return solution;
  // The caller's u is first touched here; the returns above leave it as it was.
  u.assign(fn, 0.0);
  solution.ok = solve_direct(f, u.data(), F.data());
  return solution;
}

}  // namespace quarzel
