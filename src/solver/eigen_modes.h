// What an eigen solver gives back: the frequencies it found with their mode shapes and modal
// masses, and the shift it iterated with.
#pragma once

#include <vector>

namespace quarzel {

struct EigenModes {
  bool ok = false;
  std::vector<double> frequency;   // Hz
  std::vector<double> shape;       // one block of fn_free doubles per frequency, mass-divided
  std::vector<double> modal_mass;  // phi^T M phi of each shape before the division
  double shift = 0.0;              // sigma of the factor K - sigma M it iterated with, (rad/s)^2
  // Passes of block inverse iteration begun: all of subspace iteration's, the shift-placing
  // ones before the Lanczos steps (also when the run stopped early).
  int passes = 0;
  int count() const { return static_cast<int>(frequency.size()); }
};

}  // namespace quarzel
