// Lowest natural frequencies and mode shapes of K phi = omega^2 M phi by simultaneous inverse
// iteration with (K - sigma M)^-1 M on mode_num + 6 vectors, the shift moved once at iteration 5.
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/eigen_modes.h"
#include "solver/rank_service.h"

namespace quarzel {

// K and M hold the values of `rows`, reduced to the fn free DOFs; free_list holds the fn free DOF
// numbers; mode_num is the requested count. On success the mode_num frequencies with their
// mass-divided shapes and modal masses and the moved shift; on failure (fewer free DOFs than
// vectors, a factor that cannot be made or read) a message is printed and ok is false. The
// model store is not written.
// progress gets "eigen iteration k" and is asked to stop at each iteration and factor check point;
// a cancelled run returns false without a message. assembly tells the ranks how to make
// K - sigma M for MUMPS (kind 0: from rows, K and M on rank 0).
EigenModes subspace_iteration(const CompressedRows& rows, const std::vector<double>& K,
                              const std::vector<double>& M, const std::vector<int>& free_list,
                              double sigma0, const AnalysisProgress* progress = nullptr,
                              const RankAssembly& assembly = RankAssembly());

}  // namespace quarzel
