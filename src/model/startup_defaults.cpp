/*
 * Puts the model store into known states: a full start state, the same state with a few run
 * choices carried over, and an empty model. The first two replace the store as a whole, while the
 * empty model resets chosen fields and leaves the others as they are. Start-up creates the log
 * folder, fills the store and then prints the version, which must be in the store by then.
 */
#include "model/startup_defaults.h"

#include <cstdio>
#include <filesystem>
#include <utility>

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
  // Set beside the text because nothing here evaluates the expression; change both together.
  mm.value = 0.001;
}

}  // namespace

void set_empty_model() {
  max_length = 1.0;
  fn = 0;
  // The counts and the array lengths below must agree: one node means 3 values each in node_xyz
  // and node_n_dir.
  point_num = 1;
  element_num = 0;
  element_type = ElementType::hexa8;
  mode_num = 1;
  // Fresh vectors rather than assign(), so that the memory of a large model is given back.
  node_xyz = std::vector<double>(3, 0.0);
  node_n_dir = std::vector<double>(3, 0.0);
  ele_node = std::vector<int>();
  p_ele_part_id = std::vector<int>();
  part_ele_end = std::vector<int>();
  mode_vec = std::vector<double>(3, 0.0);
  mode_order = std::vector<int>(1, 0);
  n_freq = std::vector<double>(1, 0.0);
  node_stress = std::vector<double>(1, 0.0);
  part_origin = std::vector<double>(3, 0.0);
  part_euler = std::vector<double>(3, 0.0);
  for (double& v : size_info) v = 0.0;
  for (double& v : model_extent) v = 0.0;
  part_num = part_num_o = 0;
  part.clear();
  part_o.clear();
  bc_num = force_num = rigid_element_num = rigid_force_num = rigid_combine_num = 0;
  bc.clear();
  force.clear();
  rigid_element.clear();
  rigid_force.clear();
  rigid_combine.clear();
}

void set_start_store() {
  assert_store_owner();
  // The fresh store already counts one material and one parameter while both tables are empty; the
  // two setters at the end fill them to match.
  model_store = ModelStore();
  copy_text(ver_name, version_name, "version name");
  copy_text(model_file_name, default_model_path, "model file name");
  set_default_material();
  set_default_parameter();
}

void set_load_start_state() {
  // Taken before set_start_store replaces the store. The kept values go back only after that call,
  // which would otherwise overwrite the model path with the default one.
  const ModelStore kept = std::move(model_store);
  set_start_store();
  copy_text(model_file_name, kept.model_file_name, "model file name");
  ana_type = kept.ana_type;
  eigen_method = kept.eigen_method;
  realtime_mode = kept.realtime_mode;
  ti_current = kept.ti_current;
  i_anime = kept.i_anime;
  animation_on = kept.animation_on;
  copy_text(result_file_name, kept.result_file_name, "result file name");
  result_file_given = kept.result_file_given;
}

void set_startup_defaults() {
  create_log_dir();
  set_start_store();
  std::printf("QUARZEL %s\n", ver_name);
}

}  // namespace quarzel
