// Explicit dynamics: central differences on the lumped mass, with damping, plasticity, rigid
// walls, element contact and rigid elements.
#pragma once

namespace quarzel {

// Set-up, all time steps and the finish in one call; false when the set-up failed.
bool explicit_run();

// Numbering, lumped mass, damping, time counts, output arrays, initial velocities; false (with
// a message, nothing to step) when the model or the analysis information cannot be run.
bool explicit_setup();

// Steps first .. end - 1; sets *stop to 1 and returns early after a step whose displacement
// increment is not finite. Frames are stored from ti_current on.
void explicit_steps(int first, int end, int* stop);

// Elapsed time, final nodal results, the displacement history file; frees the run's state.
void explicit_finish();

}  // namespace quarzel
