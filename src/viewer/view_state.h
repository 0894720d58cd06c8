// The view state shared by the 3D view, the main window's controls and its key handling.
#pragma once

#include <vector>

#include "viewer/trackball.h"

namespace quarzel {

// Camera and interaction.
extern double view_shift[3];  // pan (x, y) and zoom (z) in eye space
extern int translate_mode;    // left-drag pans
extern int rotate_mode;       // left-drag turns the trackball
extern float light_pos[3];    // light 0 in model coordinates
extern Trackball trackball;

// The sixteen View toggles, in menu order (1 = shown).
constexpr int view_toggle_num = 16;
extern int view_node;
extern int view_shape;
extern int view_wire;
extern int view_fem;
extern int view_axes;
extern int view_part_axes;
extern int view_bc;
extern int view_text;
extern int view_force;
extern int view_rigid_element;
extern int view_rigid_wall;
extern int view_element_contact;
extern int view_contour_bar;
extern int view_part_name;
extern int view_dimension;
extern int view_fem_info;
// The toggles by menu index 0..15.
int* view_toggle(int index);

extern float model_trans;  // alpha of translucent geometry
extern float mode_scale;   // amplitude of eigen modes; displayed-displacement factor otherwise

// 1 while the store holds a result to show: set by an analysis that succeeded and by a result
// or history file read; 0 at start, after a model load and after a failed analysis, when the
// view draws the model without displacement, contour, title or colour bar.
extern int result_shown;

// Animation controls: the eigen oscillation runs (1) or stands still (0); a playback starts
// again at the first frame after the last (1) or stops there (0).
extern int oscillation_on;
extern int playback_loop;

// Contour selection: 0..18, or -1 for none.
constexpr int contour_num = 19;
constexpr int contour_part_color = 17;
constexpr int contour_plastic_strain = 18;
extern int contour_type;

// Puts the toggles, contour, transparency and scale back to their start values.
void reset_view_controls();

}  // namespace quarzel
