#pragma once

#include "analysis/eigen_stage.h"
#include "model/analysis_progress.h"

namespace quarzel {

// What a linear static run gives back beside the results it stores: whether it ended with them,
// and in how many blocks its skyline factor was divided to fit the memory.
struct StaticStage {
  bool ok = false;
  int factor_blocks = 0;
};

// Runs the analysis on the loaded model; false when it failed (or is not available). progress
// gets the phases (numbering, assembly, load vector, factorisation blocks or eigen iterations,
// solve, recovery) and is asked between them whether to stop: a cancelled run prints
// "Analysis cancelled" and returns false, its partial state left for the caller to discard. An
// eigen run hands what its eigen stage gave to `eigen` when one is given, a static run what its
// solution gave to `statics`.
bool run_static_eigen(const AnalysisProgress* progress = nullptr, EigenStage* eigen = nullptr,
                      StaticStage* statics = nullptr);

}  // namespace quarzel
