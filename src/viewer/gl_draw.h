// The GL layer of the view: each routine draws one item of a frame from the store it is given
// and the view state with fixed-function calls, restoring the lighting state it found.
#pragma once

#include <string>

#include "model/model_store.h"
#include "viewer/contour_values.h"
#include "viewer/frame_setup.h"

namespace quarzel {

enum class BitmapFont { helvetica10, helvetica12, helvetica18 };

// Text at a raster position, one GLUT bitmap character at a time.
void draw_text(double x, double y, double z, BitmapFont font, const std::string& text);

// Global axes of size 0.1·max_length, and the same glyph at every visible saved part.
void draw_axes(const ModelStore& m);
void draw_part_axes(const ModelStore& m);

void draw_nodes(const ModelStore& m);
// The lit part colours and every colour at Model Trans 1 are opaque; the others translucent.
bool element_faces_opaque();
// Element faces coloured from the contour frame; opaque meshes send only exterior faces.
void draw_element_faces(const ModelStore& m, const FrameSetup& fs, const ContourFrame& cf);
void draw_element_edges(const ModelStore& m, const FrameSetup& fs);

void draw_supports(const ModelStore& m);
void draw_rigid_walls(const ModelStore& m, double time);  // where they are at `time`
void draw_forces(const ModelStore& m);
void draw_rigid_elements(const ModelStore& m);
void draw_contact_regions(const ModelStore& m);
void draw_part_names(const ModelStore& m);
void draw_dimensions(const ModelStore& m);
void draw_shapes(const ModelStore& m);

// 2D overlays in a 0..100 orthographic view.
void draw_title_line(const ModelStore& m);
void draw_colour_bar(const ModelStore& m, const ContourFrame& cf);
void draw_info_line(const ModelStore& m);
// The model's axes as the view turns them, small, in the lower left corner.
void draw_orientation_triad();

// The whole frame after the camera: opaque pass, translucent pass, overlays.
void draw_scene(const ModelStore& m, const FrameSetup& fs, const ContourFrame& cf);

}  // namespace quarzel
