// The geometrically nonlinear static analysis: load steps of Newton iterations on the updated
// geometry, and what each step gave.
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "model/reaction_results.h"

namespace quarzel {

// One equilibrium iteration after its update: the norms of the internal force Q, of the load F
// and of the residual E (with the mode residual of the incompatible-mode hexahedra), and E/F.
struct NonlinearIteration {
  double Q = 0.0, F = 0.0, E = 0.0, ratio = 0.0;
};

// One load step: its number (1, 2, ...), the fraction of the loads it applies, its iterations
// in order, and whether the last one brought E/F below NL_CONV; of the state it ended in, the
// largest displacement length with its node (0-based) and the sum of the support reactions
// with their moment about the origin.
struct NonlinearStep {
  int step = 0;
  double load_factor = 0.0;
  std::vector<NonlinearIteration> iterations;
  bool converged = false;
  double max_displacement = 0.0;
  int max_displacement_node = -1;
  ForceResultant reaction;
};

// What a run gives back: the load steps as far as it went, and whether it succeeded.
struct NonlinearResult {
  bool ok = false;
  std::vector<NonlinearStep> steps;
};

// Runs the analysis on the loaded model; ok is false when it failed (or is not available). With
// a progress it reports "load step s" and stops at the next load step, Newton iteration or
// factorisation check point when asked: "Analysis cancelled", not ok, and no file written.
NonlinearResult nonlinear_static(const AnalysisProgress* progress = nullptr);

}  // namespace quarzel
