#include <GL/gl.h>

#include "viewer/gl_draw.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

// Fragments count as opaque above this alpha: the spin box's largest translucent value is
// 0.99, and interpolated alphas of 1.0 may come out a rounding step below it.
constexpr float opaque_alpha = 0.995f;

void draw_supports_and_walls(const ModelStore& m, double time) {
  if (view_bc != 1) return;
  draw_supports(m);
  draw_rigid_walls(m, time);
}

void opaque_pass(const ModelStore& m, const FrameSetup& fs, const ContourFrame& cf) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_ALPHA_TEST);
  glBlendFunc(GL_ONE, GL_ZERO);
  glAlphaFunc(GL_GREATER, opaque_alpha);
  if (view_axes) draw_axes(m);
  if (view_part_axes) draw_part_axes(m);
  draw_supports_and_walls(m, fs.time);
  if (view_force) draw_forces(m);
  if (view_part_name) draw_part_names(m);
  if (view_dimension) draw_dimensions(m);
  if (view_shape) draw_shapes(m);
  if (view_node) draw_nodes(m);
  if (view_rigid_element) draw_rigid_elements(m);
  if (view_element_contact) draw_contact_regions(m);
  if (view_wire) draw_element_edges(m, fs);
  if (view_fem && element_faces_opaque()) draw_element_faces(m, fs, cf);
}

// Translucent geometry blends over what the opaque pass left, without writing depth or the
// framebuffer's alpha (which stays 1, so the grabbed image is not taken as translucent).
void translucent_pass(const ModelStore& m, const FrameSetup& fs, const ContourFrame& cf) {
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glAlphaFunc(GL_LEQUAL, opaque_alpha);
  if (view_fem && !element_faces_opaque()) draw_element_faces(m, fs, cf);
  draw_supports_and_walls(m, fs.time);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glAlphaFunc(GL_GREATER, opaque_alpha);
}

}  // namespace

void draw_scene(const ModelStore& m, const FrameSetup& fs, const ContourFrame& cf) {
  opaque_pass(m, fs, cf);
  translucent_pass(m, fs, cf);
  if (view_text) draw_title_line(m);
  // Faces in their part colours have no scale to read.
  if (view_contour_bar && result_shown && !cf.part_colours) draw_colour_bar(m, cf);
  if (view_fem_info) draw_info_line(m);
  if (view_axes) draw_orientation_triad();
}

}  // namespace quarzel
