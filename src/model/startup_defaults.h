#pragma once

namespace quarzel {

// Creates log/, prints the version line and puts the model store into its start state.
void set_startup_defaults();

}  // namespace quarzel
