#pragma once

namespace quarzel {

// Runs the analysis on the loaded model; false when it failed (or is not available).
bool explicit_run();

// Prepares an explicit analysis (numbering, lumped mass, damping, time table, initial state)
// for the real-time stepping of the view; false when it failed (or is not available).
bool explicit_setup();

}  // namespace quarzel
