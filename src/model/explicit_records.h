// The record types of the explicit analysis tables: rigid walls, initial and prescribed
// velocities, and node-to-surface contact definitions.
#pragma once

#include "model/model_records.h"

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

}  // namespace quarzel
