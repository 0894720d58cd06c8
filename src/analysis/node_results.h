// Step and frame results of the updated-geometry analyses in the model store: mode_vec holds
// mode_num displacement vectors of fn_free doubles and node_stress 5 blocks per step (block
// 5 s: von Mises in slot 3 n; 5 s + 1: sxx, syy, szz; + 2: txy, tyz, tzx; + 3: exx, eyy, ezz;
// + 4: gxy, gyz, gzx; slots 3 n .. 3 n + 2 of node n).
#pragma once

#include <vector>

#include "analysis/analysis_state.h"

namespace quarzel {

// mode_vec, node_stress, n_freq (zeros) and mode_order (0, 1, ...) sized for mode_num steps of
// the loaded model and zero-filled.
void allocate_step_results();

// node_stress blocks 5 s + 1 .. 5 s + 4 of step s from the nodal fields of f.
void store_step_stress(int s, const StressFields& f);

// mode_vec block s = node_cur - node_xyz.
void store_step_displacement(int s);

// Block 5 s of every step s < mode_num: the von Mises stress of every node from blocks
// 5 s + 1 and 5 s + 2; the displacement of every fixed DOF (dof_map -1, fn_free entries) is
// set to 0 in every step. Stresses and strains stay as computed at supports and rigid nodes.
void finish_node_results(const std::vector<int>& dof_map);

}  // namespace quarzel
