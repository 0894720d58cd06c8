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
  using namespace quarzel;
  d_time = end_time = C_alfa = 0.0;
  output_frequency = gravity_axis = gravity_sign = plastic_analysis = element_contact = 0;
  unstable_step_go_on = 0;
  rigid_wall_num = initial_velocity_num = velocity_input_num = element_contact_num = 0;
  rigid_wall.clear();
  initial_velocity.clear();
  velocity_input.clear();
  element_contact_def.clear();
}

inline void reset_store() {
  using namespace quarzel;
  set_start_store();
  bc.clear();
  force.clear();
  rigid_element.clear();
  rigid_force.clear();
  rigid_combine.clear();
  ana_type = 0;
  iteration = 100;
  reset_explicit_tables();
}

}  // namespace quarzel_test
