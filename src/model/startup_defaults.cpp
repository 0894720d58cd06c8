#include "model/startup_defaults.h"

#include <cstdio>
#include <filesystem>

#include "model/model_store.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

// Every temporary and result file lives under log/; an existing folder is fine and a failure
// shows up later, when the first file there cannot be opened.
void create_log_dir() {
  std::error_code ignored;
  std::filesystem::create_directory("log", ignored);
}

void set_start_counts() {
  max_length = 1.0;
  fn = 0;
  point_num = 1;
  element_num = 0;
  element_type = 0;
  mode_num = 1;
}

// One node at the origin, no elements, one empty result slot.
void set_start_arrays() {
  node_xyz.assign(3, 0.0);
  node_n_dir.assign(3, 0.0);
  ele_node.clear();
  p_ele_part_id.clear();
  mode_vec.assign(3, 0.0);
  mode_order.assign(1, 0);
  n_freq.assign(1, 0.0);
  node_stress.assign(1, 0.0);
  part_origin.assign(3, 0.0);
  part_euler.assign(3, 0.0);
  for (double& v : size_info) v = 0.0;
  for (double& v : model_extent) v = 0.0;
}

void set_default_material() {
  material_num = 1;
  material.assign(1, Material{});
  Material& steel = material[0];
  steel.id = 0;
  copy_text(steel.name, "STEEL", "material name");
  steel.p = 7800.0;
  steel.E = 2.06e11;
  steel.nyu = 0.3;
}

void set_default_parameter() {
  param_num = 1;
  param.assign(1, Parameter{});
  Parameter& mm = param[0];
  mm.id = 0;
  copy_text(mm.name, "mm", "parameter name");
  copy_text(mm.expr, "0.001", "parameter expression");
  mm.value = 0.001;
}

void clear_definition_counts() {
  part_num_o = 0;
  bc_num = 0;
  force_num = 0;
  rigid_element_num = 0;
  rigid_force_num = 0;
  rigid_combine_num = 0;
}

}  // namespace

void set_startup_defaults() {
  create_log_dir();
  copy_text(ver_name, version_name, "version name");
  std::printf("QUARZEL %s\n", ver_name);
  set_start_counts();
  set_start_arrays();
  result_file_given = 0;
  set_default_material();
  set_default_parameter();
  copy_text(model_file_name, default_model_path, "model file name");
  clear_definition_counts();
}

}  // namespace quarzel
