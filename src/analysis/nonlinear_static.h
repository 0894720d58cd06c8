#pragma once

#include "model/analysis_progress.h"

namespace quarzel {

// Runs the analysis on the loaded model; false when it failed (or is not available). With a
// progress it reports "load step s" and stops at the next load step, Newton iteration or
// factorisation check point when asked: "Analysis cancelled", false, and no file written.
bool nonlinear_static(const AnalysisProgress* progress = nullptr);

}  // namespace quarzel
