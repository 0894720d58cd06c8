// The direct solution of a static system K u = F held in compressed rows, by the solver the
// SOLVER setting and the model choose.
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/rank_service.h"

namespace quarzel {

// Whether the solution was found, and in how many blocks the skyline factor's L was divided to
// fit the memory (the "[L] division" of the console).
struct DirectSolution {
  bool ok = false;
  int factor_blocks = 0;
};

// Skyline profile and blocks of the first fn rows, the solver choice, the free disk check of the
// skyline factor files against FREE_HD_SIZE, factorisation and solution; prints
// "[L] division:%d", "[L]memory size=%10.1f[MB]", "LU K_sparse" and "LU K_sparse complete". Not
// ok, with a message, when the factor does not fit the disk, a pivot fails (dof_of_row names the
// DOF of each equation in the message) or a factor file cannot be written or read, and also when
// progress asks to cancel. assembly tells the ranks how to make K for MUMPS (kind 0: from rows
// and K).
DirectSolution factor_and_solve(const CompressedRows& rows, const std::vector<double>& K,
                                const std::vector<double>& F, const int* dof_of_row,
                                std::vector<double>& u, const AnalysisProgress* progress = nullptr,
                                const RankAssembly& assembly = RankAssembly());

}  // namespace quarzel
