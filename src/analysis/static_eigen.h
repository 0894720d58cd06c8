#pragma once

namespace quarzel {

// Runs the analysis on the loaded model; false when it failed (or is not available).
bool run_static_eigen();

}  // namespace quarzel
