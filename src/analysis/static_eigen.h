#pragma once

#include "analysis/eigen_stage.h"
#include "model/analysis_progress.h"

namespace quarzel {

// Runs the analysis on the loaded model; false when it failed (or is not available). progress
// gets the phases (numbering, assembly, load vector, factorisation blocks or eigen iterations,
// solve, recovery) and is asked between them whether to stop: a cancelled run prints
// "Analysis cancelled" and returns false, its partial state left for the caller to discard. An
// eigen run hands what its eigen stage gave to `eigen` when one is given.
bool run_static_eigen(const AnalysisProgress* progress = nullptr, EigenStage* eigen = nullptr);

}  // namespace quarzel
