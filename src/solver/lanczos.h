// Natural frequencies and mode shapes by shift-and-invert Lanczos on W^T (K - sigma M)^-1 W with
// M = W W^T: a short block inverse iteration places the shift, then m steps with full
// reorthogonalisation build the projected matrix T. With the sparse factor the steps run on
// (K - sigma M)^-1 M in the mass inner product, the same process with q = W^T p; so do they with
// MUMPS, which factorises no mass (its first vector is a fixed one of unit mass norm).
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/eigen_modes.h"
#include "solver/rank_service.h"

namespace quarzel {

// K and M hold the values of `rows`, reduced to the fn free DOFs; free_list holds the fn free DOF
// numbers; mode_num is the requested count. On success m = max(iteration, mode_num) frequencies
// (fewer when the free DOFs or the Krylov space run out first), the requested ones first, with
// their mass-divided shapes and modal masses (the others zero) and the placed shift. On failure
// (mass not positive definite, a factor that cannot be made or read, fewer modes than requested)
// a message is printed and ok is false. The model store is not written.
// progress gets "eigen iteration k" and "Lanczos step j" and is asked to stop at each of them and
// at the factor check points; a cancelled run returns false without a message. assembly tells the
// ranks how to make K - sigma M for MUMPS (kind 0: from rows, K and M on rank 0).
EigenModes lanczos_method(const CompressedRows& rows, const std::vector<double>& K,
                          const std::vector<double>& M, const std::vector<int>& free_list,
                          double sigma0, const AnalysisProgress* progress = nullptr,
                          const RankAssembly& assembly = RankAssembly());

}  // namespace quarzel
