// Explicit dynamics: central differences on the lumped mass, with damping, plasticity, rigid
// walls, element contact and rigid elements.
#pragma once

#include "model/analysis_progress.h"

namespace quarzel {

// Set-up, all time steps and the finish in one call; false when the set-up failed, a step was
// not sound (explicit_steps) or the history file could not be written. With a progress it
// reports "time step n of N" at every output interval and stops there when asked: "Analysis
// cancelled", false, the run's state freed and no file written.
bool explicit_run(const AnalysisProgress* progress = nullptr);

// Numbering, lumped mass, damping, time counts, output arrays, initial velocities; false (with
// a message, nothing to step) when the model or the analysis information cannot be run.
bool explicit_setup();

// Steps first .. end - 1; sets *stop to 1 and returns early, with a message, after a step whose
// displacement increment is not finite or whose kinetic energy has grown far beyond what the
// initial velocities and the external forces supplied (explicit_energy_bound.h): the run has
// failed and keeps the frames stored before that step. Sets *stop to 2 at an output interval
// where progress asks to cancel. Frames are stored from ti_current on.
void explicit_steps(int first, int end, int* stop, const AnalysisProgress* progress = nullptr);

// Elapsed time, final nodal results and the displacement history file; frees the run's state.
// After a failed run the history file stays as it was and the frames before the failure go to
// log/failed_disp_<model> (mode_num becomes their count). True when the run succeeded and its
// history file was written.
bool explicit_finish();

}  // namespace quarzel
