// Checks that every analysis makes before it assembles anything: the materials the elements use
// give a positive definite elasticity, and no element is inverted or folded.
#pragma once

namespace quarzel {

// True when the model can be assembled. Prints one error per bad material (what is wrong, how
// many elements use it, the first of them) and one per part with inverted or folded elements
// (their count and the first), and a warning for a Poisson's ratio within 1e-6 of 0.5.
bool materials_and_elements_valid();

}  // namespace quarzel
