// Scalars and tables that only the explicit dynamic analysis uses. They are filled by the
// analysis information reader (load_analysis_info), which keeps what a file does not set; a
// model load (update_model) clears them first. All are zero / empty at process start.
#pragma once

#include <vector>

#include "model/model_store.h"

namespace quarzel {

// A rigid plane or cylinder that pushes back on nodes entering a layer behind its surface.
struct RigidWall {
  int id;
  text64 name;
  text64 wall_type_name;
  int wall_type;  // 1 plane ("area" or "plane"), 2 cylinder; 0 for an unknown word
  text64 axis_name;
  int axis;  // 0 x ("yz" or "x"), 1 y ("xz" or "y"), 2 z ("xy" or "z"), 3 "r"; -1 unknown
  int side;  // +1 "+", -1 "-", 0 unknown
  text64 param_expr[4];
  double param[4];  // layer thickness, friction coefficient, damping ratio, penalty stiffness
  text256 region_expr[6];
  double region[6];        // plane: lo/hi x, y, z; cylinder: axis point x, y, z, radius, length, 0
  text256 motion_expr[3];  // wall displacement along x, y, z as expressions of time
};

// An initial velocity (INITIAL_VELOCITY) or a prescribed velocity (VELOCITY_INPUT).
struct VelocityCondition {
  int id;
  text64 name;
  text64 dir_name;
  int dir;  // 0..5: x, y, z, rx, ry, rz; -1 unknown
  text64 target_name;
  int target;            // 1 "area", 2 "rigid_element", 3 "part"; 0 unknown
  text64 target_object;  // rigid element or part name (targets 2 and 3); "" for an area
  text256 value_expr;    // velocity; a function of time for VELOCITY_INPUT
  double value;
  text256 area_expr[6];
  double area[6];  // area: box lo/hi x, y, z; part: 0, centre of rotation x, y, z, 0, 0
};

// A node-to-surface contact definition: its parameters and the region whose nodes take part.
struct ElementContact {
  int id;
  text64 name;
  text64 scope_name;
  int scope;  // 0 "all", 1 "part" (a node never contacts its own part)
  text64 region_name;
  int region_kind;  // 1 "area", 2 "round_x", "round_y", "round_z", 0 other
  text64 param_expr[4];
  double param[4];  // penalty stiffness, damping ratio, depth limit, friction coefficient
  text256 region_expr[7];
  double region[7];  // area: lo/hi x, y, z, 0; round: axis point, r_lo, r_hi, a_lo, a_hi
};

extern double d_time;  // time increment
extern double end_time;
extern int output_frequency;  // time steps between output frames
extern double C_alfa;         // damping factor
extern int gravity_axis;      // 0, 1, 2 for x, y, z; -1 off
extern int gravity_sign;      // +1 or -1; 0 off
extern int plastic_analysis;  // 1 on, 0 off
extern int element_contact;   // 1 on, 0 off
// Set by every analysis information file and back to these defaults where it does not name them.
extern int unstable_step_go_on;  // 1: "Unstable_step go_on" runs a step above the stable one

extern int rigid_wall_num;
extern std::vector<RigidWall> rigid_wall;
extern int initial_velocity_num;
extern std::vector<VelocityCondition> initial_velocity;
extern int velocity_input_num;
extern std::vector<VelocityCondition> velocity_input;
extern int element_contact_num;
extern std::vector<ElementContact> element_contact_def;

// Every scalar and table above back to its value at process start.
void clear_explicit_tables();

}  // namespace quarzel
