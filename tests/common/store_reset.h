// The store a test starts from: the start state of a fresh process (every field at its start
// value, the default material and parameter), whatever an earlier test in the same process
// left. The model reader keeps the tables of sections a file does not have, so a test that
// reads a model after another has run must start from here.
#pragma once

#include "model/startup_defaults.h"

namespace quarzel_test {

inline void reset_store() {
  quarzel::set_start_store();
}

}  // namespace quarzel_test
