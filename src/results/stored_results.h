// The result sets the model store holds after an analysis, as the exporters read them.
#pragma once

#include <vector>

#include "model/reaction_results.h"

namespace quarzel {

struct StoredResult {
  const char* kind;             // "static", "mode", "step" or "frame"
  int index;                    // set number in mode_vec
  const double* displacement;   // 3 per node
  const double* stress_blocks;  // 5 blocks of 3 per node (von Mises in slot 0, normal and shear
                                // stresses, normal and engineering shear strains), or null
  const char* value_name;       // "frequency" (Hz), "step" or "time" (s); null for a static set
  double value;
  const SetReactions* reactions = nullptr;  // the support reactions of a static set or load step
  const double* plastic_strain = nullptr;   // 1 per node: the equivalent plastic strain of a frame
};

// The sets by ana_type: the six static blocks, the eigen modes in mode_order (ascending
// frequency), the load steps (step 1, 2, ...) or the explicit frames (frame m at m × d_time ×
// output_frequency) with their node_stress blocks, and the reactions and plastic strains the run
// left for them (run_results.h). False when the arrays are shorter than mode_num and point_num
// say.
bool stored_results(std::vector<StoredResult>& sets);

}  // namespace quarzel
