/*
 * Saves listed values of the live model store and later puts them back. Both directions run
 * through one template that pairs a saved member with its live counterpart and hands the pair to a
 * visitor; the visitor alone decides which way the data flows. Sharing the list keeps saving and
 * restoring in step. A snapshot must be taken before it is restored, since its plain members have
 * no initial values.
 */
#include "model/store_snapshot.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

namespace quarzel {

namespace {

// Every value of the store with its saved copy, in the order the store declares them, then the
// explicit analysis information.
template <class Visit>
void visit_store(StoreSnapshot& s, Visit v) {
  // A field takes part only if it has a line here and a member in StoreSnapshot. The saved copy is
  // the first argument and the live value the second; both visitors rely on that order.
  v(s.point_num, point_num);
  v(s.element_num, element_num);
  v(s.fn, fn);
  v(s.fn_free, fn_free);
  v(s.diag_num, diag_num);
  v(s.element_type, element_type);
  v(s.part_num, part_num);
  v(s.part_num_o, part_num_o);
  v(s.material_num, material_num);
  v(s.param_num, param_num);
  v(s.bc_num, bc_num);
  v(s.force_num, force_num);
  v(s.rigid_element_num, rigid_element_num);
  v(s.rigid_force_num, rigid_force_num);
  v(s.rigid_combine_num, rigid_combine_num);
  v(s.mode_num, mode_num);
  v(s.iteration, iteration);
  v(s.max_length, max_length);
  v(s.size_info, size_info);
  v(s.model_extent, model_extent);
  v(s.time, time);
  v(s.model_file_name, model_file_name);
  v(s.ver_name, ver_name);
  v(s.ana_type, ana_type);
  v(s.eigen_method, eigen_method);
  v(s.realtime_mode, realtime_mode);
  v(s.ti_current, ti_current);
  v(s.i_anime, i_anime);
  v(s.animation_on, animation_on);
  v(s.result_file_name, result_file_name);
  v(s.result_file_given, result_file_given);
  // These arrays must travel with the counts above: a restored point_num beside a node_xyz of
  // another model would make loops over the nodes use the wrong length.
  v(s.node_xyz, node_xyz);
  v(s.ele_node, ele_node);
  v(s.p_ele_part_id, p_ele_part_id);
  v(s.part_ele_end, part_ele_end);
  v(s.node_n_dir, node_n_dir);
  v(s.part_origin, part_origin);
  v(s.part_euler, part_euler);
  v(s.n_freq, n_freq);
  v(s.mode_order, mode_order);
  v(s.mode_vec, mode_vec);
  v(s.node_stress, node_stress);
  v(s.material, material);
  v(s.param, param);
  v(s.part, part);
  v(s.part_o, part_o);
  v(s.bc, bc);
  v(s.force, force);
  v(s.rigid_element, rigid_element);
  v(s.rigid_force, rigid_force);
  v(s.rigid_combine, rigid_combine);
  v(s.d_time, d_time);
  v(s.end_time, end_time);
  v(s.output_frequency, output_frequency);
  v(s.C_alfa, C_alfa);
  v(s.gravity_axis, gravity_axis);
  v(s.gravity_sign, gravity_sign);
  v(s.plastic_analysis, plastic_analysis);
  v(s.element_contact, element_contact);
  v(s.unstable_step_go_on, unstable_step_go_on);
  v(s.rigid_wall_num, rigid_wall_num);
  v(s.rigid_wall, rigid_wall);
  v(s.initial_velocity_num, initial_velocity_num);
  v(s.initial_velocity, initial_velocity);
  v(s.velocity_input_num, velocity_input_num);
  v(s.velocity_input, velocity_input);
  v(s.element_contact_num, element_contact_num);
  v(s.element_contact_def, element_contact_def);
}

}  // namespace

void take_store_snapshot(StoreSnapshot& s) {
  visit_store(s, [](auto& saved, auto& live) {
    // Built-in arrays such as size_info cannot be assigned, so their elements are copied. The
    // reference has to be stripped first, because a reference to an array does not count as an
    // array type.
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(live)>>) {
      std::copy(std::begin(live), std::end(live), std::begin(saved));
    } else {
      saved = live;
    }
  });
}

void restore_store_snapshot(StoreSnapshot& s) {
  visit_store(s, [](auto& saved, auto& live) {
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(live)>>) {
      std::copy(std::begin(saved), std::end(saved), std::begin(live));
    } else {
      // Moving hands the saved vectors over without copying their elements, so a second restore
      // needs a new snapshot.
      live = std::move(saved);
    }
  });
}

}  // namespace quarzel
