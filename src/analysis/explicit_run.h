#pragma once

namespace quarzel {

// Runs the analysis on the loaded model; false when it failed (or is not available).
bool explicit_run();

}  // namespace quarzel
