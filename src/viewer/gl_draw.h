// The GL layer of the view: each routine draws one item of a frame from the model store and
// the view state with fixed-function calls, restoring the lighting state it found.
#pragma once

#include <string>

#include "viewer/contour_values.h"
#include "viewer/frame_setup.h"

namespace quarzel {

enum class BitmapFont { helvetica10, helvetica12, helvetica18 };

// Text at a raster position, one GLUT bitmap character at a time.
void draw_text(double x, double y, double z, BitmapFont font, const std::string& text);

// Global axes of size 0.1·max_length, and the same glyph at every visible saved part.
void draw_axes();
void draw_part_axes();

void draw_nodes();
// The lit part colours and every colour at Model Trans 1 are opaque; the others translucent.
bool element_faces_opaque();
// Element faces coloured from the contour frame; opaque meshes send only exterior faces.
void draw_element_faces(const FrameSetup& fs, const ContourFrame& cf);
void draw_element_edges(const FrameSetup& fs);

void draw_supports();
void draw_rigid_walls();
void draw_forces();
void draw_rigid_elements();
void draw_contact_regions();
void draw_part_names();
void draw_dimensions();
void draw_shapes();

// 2D overlays in a 0..100 orthographic view.
void draw_title_line();
void draw_colour_bar(const ContourFrame& cf);
void draw_info_line();

// The whole frame after the camera: opaque pass, translucent pass, overlays.
void draw_scene(const FrameSetup& fs, const ContourFrame& cf);

}  // namespace quarzel
