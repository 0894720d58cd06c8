#pragma once

namespace quarzel {

// The version written into the start-up line and the result files.
inline constexpr char version_name[] = "ver3.01";

// The model "Update Model" loads until another file is chosen.
inline constexpr char default_model_path[] = "data/buckle_pipe_plastic2_v207.txt";

// Equilibrium iterations per load step until a model file sets "iteration".
inline constexpr int default_iteration = 100;

// Creates log/, puts the model store into its start state and prints the version line.
void set_startup_defaults();

// The start state of the model store: every field at its start value, then the version, the
// default model path and the default material and parameter; set without a console line.
void set_start_store();

// What a model load starts from, as in a fresh process: the start state, keeping the model
// path, the run-mode values and the result-file choice.
void set_load_start_state();

// The empty model of the start state: one node at the origin, no elements, parts, supports,
// forces or rigid definitions, one zero result set. Materials and parameters are kept.
void set_empty_model();

}  // namespace quarzel
