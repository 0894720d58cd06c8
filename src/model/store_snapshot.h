// A copy of the whole model store, so that a command that must leave no trace (a cancelled
// analysis) can put the store back as it found it: numbering, tables, results and the explicit
// analysis information.
#pragma once

#include <vector>

#include "model/explicit_tables.h"
#include "model/model_store.h"

namespace quarzel {

struct StoreSnapshot {
  int point_num;
  int element_num;
  int fn;
  int fn_free;
  int diag_num;
  int element_type;
  int part_num;
  int part_num_o;
  int material_num;
  int param_num;
  int bc_num;
  int force_num;
  int rigid_element_num;
  int rigid_force_num;
  int rigid_combine_num;
  int mode_num;
  int iteration;
  double max_length;
  double size_info[6];
  double model_extent[3];
  double time;
  text256 model_file_name;
  char ver_name[16];
  int ana_type;
  int eigen_method;
  int realtime_mode;
  int ti_current;
  int i_anime;
  int animation_on;
  text256 result_file_name;
  int result_file_given;
  std::vector<double> node_xyz;
  std::vector<int> ele_node;
  std::vector<int> p_ele_part_id;
  std::vector<int> part_ele_end;
  std::vector<double> node_n_dir;
  std::vector<double> part_origin;
  std::vector<double> part_euler;
  std::vector<double> n_freq;
  std::vector<int> mode_order;
  std::vector<double> mode_vec;
  std::vector<double> node_stress;
  std::vector<Material> material;
  std::vector<Parameter> param;
  std::vector<PartInfo> part;
  std::vector<PartInfo> part_o;
  std::vector<BoundaryCondition> bc;
  std::vector<ApplyForce> force;
  std::vector<RigidElement> rigid_element;
  std::vector<RigidForce> rigid_force;
  std::vector<RigidCombine> rigid_combine;
  // The explicit analysis information: the set-up rounds end_time to whole steps.
  double d_time;
  double end_time;
  int output_frequency;
  double C_alfa;
  int gravity_axis;
  int gravity_sign;
  int plastic_analysis;
  int element_contact;
  int unstable_step_go_on;
  int rigid_wall_num;
  std::vector<RigidWall> rigid_wall;
  int initial_velocity_num;
  std::vector<VelocityCondition> initial_velocity;
  int velocity_input_num;
  std::vector<VelocityCondition> velocity_input;
  int element_contact_num;
  std::vector<ElementContact> element_contact_def;
};

void take_store_snapshot(StoreSnapshot& s);
// Moves the saved values back into the store; s is left empty.
void restore_store_snapshot(StoreSnapshot& s);

}  // namespace quarzel
