// The eigen branch of the linear driver: natural frequencies and mode shapes of K phi = omega^2 M
// phi by subspace iteration (eigen_method 2) or the Lanczos method (eigen_method 3).
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/eigen_common.h"
#include "solver/rank_service.h"

namespace quarzel {

// What the stage gives back: whether it stored its modes and wrote the result file, their
// frequencies (Hz) and modal masses in ascending order of frequency, as n_freq and mode_vec hold
// them, and the shift the solver iterated with ((rad/s)^2).
struct EigenStage {
  bool ok = false;
  std::vector<double> frequency, modal_mass;
  double shift = 0.0;
  int passes = 0;  // of block inverse iteration, as the solver counts them
};

// Runs the eigen analysis on the compressed K and M already reduced to the fn free DOFs (fn rows,
// columns in the free numbering; K and M hold their values) and free_list (the fn free DOF numbers
// in the numbering of fn_free DOFs). Prints "Eigen Analysis Start", computes the modes, stores
// them in ascending order (n_freq, mode_vec, mode_order), prints the index lines, sets mode_num
// back to the requested count, fn back to fn_free, and writes the result file. On failure
// (unknown method, mass not positive definite, a factor file that cannot be read or written) it
// prints why and leaves n_freq, mode_vec and mode_order as they were. progress is handed to the
// eigen solver (a cancelled run prints nothing here). assembly tells the ranks how to make
// K - sigma M for MUMPS.
EigenStage run_eigen_stage(const CompressedRows& rows, const std::vector<double>& K,
                           const std::vector<double>& M, const std::vector<int>& free_list,
                           const AnalysisProgress* progress = nullptr,
                           const RankAssembly& assembly = RankAssembly());

}  // namespace quarzel
