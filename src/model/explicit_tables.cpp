/*
 * Holds the explicit analysis settings and tables as namespace-level variables, with one function
 * that returns them all to zero or empty.
 */
#include "model/explicit_tables.h"

namespace quarzel {

double d_time = 0.0;
double end_time = 0.0;
int output_frequency = 0;
double C_alfa = 0.0;
int gravity_axis = 0;
int gravity_sign = 0;
int plastic_analysis = 0;
int element_contact = 0;
int unstable_step_go_on = 0;

int rigid_wall_num = 0;
std::vector<RigidWall> rigid_wall;
int initial_velocity_num = 0;
std::vector<VelocityCondition> initial_velocity;
int velocity_input_num = 0;
std::vector<VelocityCondition> velocity_input;
int element_contact_num = 0;
std::vector<ElementContact> element_contact_def;

// A variable added above needs its reset here too, or its old value outlives the clearing.
void clear_explicit_tables() {
  d_time = end_time = C_alfa = 0.0;
  output_frequency = gravity_axis = gravity_sign = plastic_analysis = element_contact = 0;
  unstable_step_go_on = 0;
  // Counts are stored apart from the vectors, so both must be reset together.
  rigid_wall_num = initial_velocity_num = velocity_input_num = element_contact_num = 0;
  rigid_wall.clear();
  initial_velocity.clear();
  velocity_input.clear();
  element_contact_def.clear();
}

}  // namespace quarzel
