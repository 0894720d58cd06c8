#pragma once

namespace quarzel {

// Runs the analysis on the loaded model; false when it failed (or is not available).
bool nonlinear_static();

}  // namespace quarzel
