// The record types of the model store's tables: materials, parameters, parts, supports, loads
// and rigid elements, each a fixed-size record with its text fields and evaluated values.
#pragma once

#include "model/model_codes.h"

namespace quarzel {

// A record's text field: fixed width, NUL-terminated.
using text64 = char[64];
using text128 = char[128];
using text256 = char[256];

struct Material {
  int id;
  text64 name;
  double p;    // density
  double E;    // Young's modulus
  double nyu;  // Poisson's ratio
  double G;    // extra constants from MATERIAL_EXTRA_INFO
  double Sy;
  double Sd;
};

struct Parameter {
  int id;
  text64 name;
  double value;
  text64 expr;
};

struct PartInfo {
  int id;
  text64 name;
  text64 color;
  double color_rgb[3];
  text64 material;
  int material_id;
  text64 part_type_name;
  int part_type;
  double size[6];
  int div[6];
  double origin[3];
  double euler_ang[3];
  int visible;
  text128 size_expr[6];
  text128 div_expr[6];
  text128 origin_expr[6];
  text128 euler_expr[6];
  int parent_id;
  text256 parent;  // the parent part, or the path of a part read from a file (any model token)
  text64 unit;
  double unit_scale;
};

struct BoundaryCondition {
  int id;
  text64 name;
  text64 plane;
  text64 region;
  SupportAxis axis;
  SupportKind kind;
  text64 value_expr[6];
  double value[6];  // lo(x), hi(x), lo(y), hi(y), lo(z), hi(z)
};

struct ApplyForce {
  int id;
  text64 name;
  text64 type_name;
  ForceType type;
  text64 dir_name;
  int dir;
  text64 value_expr;
  text64 point_expr[3];
  text64 area_expr[6];
  double value;
  double point[3];
  double area[6];
  int node;  // 0-based node the load acts on
};

struct RigidElement {
  int id;
  text64 name;
  text64 region_name;
  int round;
  text64 point_expr[3];
  text64 region_expr[6];
  double point[3];
  double region[6];
};

struct RigidForce {
  int id;
  text64 name;
  text64 rigid_name;
  text64 dir_name;
  int dir;  // 0..5: x, y, z, rx, ry, rz
  text256 value_expr;
  double value;
};

struct RigidCombine {
  int id;
  text64 name;
  text64 rigid_a;
  text64 rigid_b;
  int rigid_a_id;
  int rigid_b_id;
  text64 value_expr[6];
  double value[6];
  double point[3];
  double rot[3][3];
};

}  // namespace quarzel
