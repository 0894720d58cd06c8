/*
 * Defines the globals that the view's users share, and reaches the toggles among them by index,
 * which is how the reset writes them back.
 */
#include "viewer/view_state.h"

namespace quarzel {

double view_shift[3] = {0.0, 0.0, 0.0};
int translate_mode = 1;
int rotate_mode = 0;
float light_pos[3] = {1.0f, 1.0f, 1.0f};
Trackball trackball;

int view_node = 1;
int view_shape = 1;
int view_wire = 1;
int view_fem = 1;
int view_axes = 1;
int view_part_axes = 0;
int view_bc = 1;
int view_text = 1;
int view_force = 1;
int view_rigid_element = 0;
int view_rigid_wall = 1;
int view_element_contact = 0;
int view_contour_bar = 1;
int view_part_name = 0;
int view_dimension = 0;
int view_fem_info = 1;

float model_trans = 1.0f;
float mode_scale = 1.0f;
int contour_type = 4;
int result_shown = 0;
int oscillation_on = 1;
int playback_loop = 0;

int* view_toggle(int index) {
  // Position is the menu index; a missing entry would leave a null at the end for
  // reset_view_controls to write through.
  static int* const toggles[view_toggle_num] = {
      &view_node,        &view_shape,         &view_wire,       &view_fem,
      &view_axes,        &view_part_axes,     &view_bc,         &view_text,
      &view_force,       &view_rigid_element, &view_rigid_wall, &view_element_contact,
      &view_contour_bar, &view_part_name,     &view_dimension,  &view_fem_info};
  if (index < 0 || index >= view_toggle_num) return nullptr;
  return toggles[index];
}

// Camera, drag modes, light, result_shown and the animation controls keep their current values.
void reset_view_controls() {
  // Same order as the toggles table and same values as the definitions above, so a changed default
  // goes in both; start[5] = 0 turns view_part_axes off.
  static const int start[view_toggle_num] = {1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1};
  for (int i = 0; i < view_toggle_num; i++) *view_toggle(i) = start[i];
  model_trans = 1.0f;
  mode_scale = 1.0f;
  contour_type = 4;
}

}  // namespace quarzel
