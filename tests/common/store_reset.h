// The store a test starts from: the start-up model with no parts, no support, load or rigid
// records, no results and no explicit settings or tables, whatever an earlier test in the same
// process left. The model reader keeps the tables of sections a file does not have, so a test
// that reads a model after another has run must start from here.
#pragma once

#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"

namespace quarzel_test {

inline void reset_explicit_tables() {
  quarzel::clear_explicit_tables();
}

inline void reset_store() {
  using namespace quarzel;
  set_start_store();
  set_load_start_state();
  ana_type = 0;
}

}  // namespace quarzel_test
