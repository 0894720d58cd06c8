// The model store: the process-wide counts, arrays and record tables that describe the loaded
// model and its latest results. Plain global data, read and written on the event-loop thread.
#pragma once

#include <vector>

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
  text64 parent;
  text64 unit;
  double unit_scale;
};

struct BoundaryCondition {
  int id;
  text64 name;
  text64 plane;
  text64 region;
  int axis;  // 0 yz, 1 xz, 2 xy, 3 xyz
  int kind;  // 0 inf, 1 area, 2 volume
  text64 value_expr[6];
  double value[6];  // lo(x), hi(x), lo(y), hi(y), lo(z), hi(z)
};

struct ApplyForce {
  int id;
  text64 name;
  text64 type_name;
  int type;  // 0 node, 1 area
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

// Counts and scalars.
extern int point_num;
extern int element_num;
extern int fn;
extern int fn_free;       // DOF count of the unsupported model, 3 * point_num during an analysis
extern int diag_num;      // band measure of the current node numbering
extern int element_type;  // 0 hexa8, 1 tetra4, 2 tetra10
extern int part_num;
extern int part_num_o;
extern int material_num;
extern int param_num;
extern int bc_num;
extern int force_num;
extern int rigid_element_num;
extern int rigid_force_num;
extern int rigid_combine_num;
extern int mode_num;
extern int iteration;
extern double max_length;
extern double size_info[6];     // min x, y, z, then max x, y, z
extern double model_extent[3];  // max - min along x, y, z
extern double time;             // analysis time, the variable `time` of expressions
extern text256 model_file_name;
extern char ver_name[16];

// Run-mode values (set by the analysis commands, read by drivers and view).
extern int ana_type;      // 0 eigen, 1 linear static, 2 nonlinear static, 3 explicit
extern int eigen_method;  // 2 subspace, 3 Lanczos
extern int realtime_mode;
extern int ti_current;
extern int i_anime;
extern int animation_on;

// Result file path chosen in a dialog; when result_file_given is 1 the readers use it.
extern text256 result_file_name;
extern int result_file_given;

// Node and element arrays.
extern std::vector<double> node_xyz;     // 3 * point_num
extern std::vector<int> ele_node;        // npe * element_num, 1-based node numbers
extern std::vector<int> p_ele_part_id;   // element_num
extern std::vector<int> part_ele_end;    // part_num
extern std::vector<double> node_n_dir;   // 3 * point_num, components -1, 0, +1
extern std::vector<double> part_origin;  // 3 * part_num
extern std::vector<double> part_euler;   // 3 * part_num

// Result arrays.
extern std::vector<double> n_freq;    // mode_num
extern std::vector<int> mode_order;   // mode_num
extern std::vector<double> mode_vec;  // fn * mode_num
extern std::vector<double> node_stress;

// Record tables.
extern std::vector<Material> material;
extern std::vector<Parameter> param;
extern std::vector<PartInfo> part;
extern std::vector<PartInfo> part_o;
extern std::vector<BoundaryCondition> bc;
extern std::vector<ApplyForce> force;
extern std::vector<RigidElement> rigid_element;
extern std::vector<RigidForce> rigid_force;
extern std::vector<RigidCombine> rigid_combine;

// Constant element face tables (local 0-based node numbers).
extern const int hex_face[6][4];
extern const int hex_face_tri[12][3];
extern const int tet_face[4][3];
extern const int tet10_face_tri[4][4][3];

// Nodes per element of the model's element type: 8, 4 or 10.
int nodes_per_element();

}  // namespace quarzel
