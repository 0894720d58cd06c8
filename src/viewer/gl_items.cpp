/*
 * Draws what surrounds the mesh with immediate-mode GL: axes, supports, walls, forces, regions,
 * names, dimensions and shape outlines. The public routines run their drawing inside unlit, which
 * puts the GL state back afterwards, and most walk a list of the store, bounded by both its count
 * and the vector's size so that a larger count cannot index past the end. Boxes, axis-normal
 * rectangles and circles come from shared helpers. Supports and walls take part in two passes, and
 * the caller picks the pass through the depth mask: with depth writes on they give outlines, with
 * depth writes off they give fills.
 */
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/explicit_tables.h"
#include "model/expression.h"
#include "model/model_store.h"
#include "viewer/force_arrow.h"
#include "viewer/gl_draw.h"
#include "viewer/shape_outline.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

// Corner k of the box lo..hi in the hexahedron's local node order.
void box_corner(int k, const double box[6], double p[3]) {
  // The box holds low and high pairs per axis. Corner 5 has flags 1, 0, 0 and becomes (box[1],
  // box[2], box[4]): high x, low y, low z.
  static const int hi_x[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  static const int hi_y[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  static const int hi_z[8] = {1, 0, 0, 1, 1, 0, 0, 1};
  p[0] = box[hi_x[k] ? 1 : 0];
  p[1] = box[hi_y[k] ? 3 : 2];
  p[2] = box[hi_z[k] ? 5 : 4];
}

void draw_box_edges(const double box[6]) {
  // Each pair differs in one coordinate only under box_corner's numbering: four edges at low z,
  // four at high z, then the four that join them. Renumbering the corners would turn edges into
  // diagonals.
  static const int edge[12][2] = {{1, 5}, {5, 6}, {6, 2}, {2, 1}, {0, 4}, {4, 7},
                                  {7, 3}, {3, 0}, {1, 0}, {5, 4}, {6, 7}, {2, 3}};
  glBegin(GL_LINES);
  for (const auto& e : edge) {
    double a[3], b[3];
    box_corner(e[0], box, a);
    box_corner(e[1], box, b);
    glVertex3dv(a);
    glVertex3dv(b);
  }
  glEnd();
}

void draw_box_faces(const double box[6]) {
  // The corner numbers in hex_face are passed straight to box_corner, so both must follow the same
  // node order.
  for (const auto& face : hex_face) {
    glBegin(GL_QUADS);
    for (int k : face) {
      double p[3];
      box_corner(k, box, p);
      glVertex3dv(p);
    }
    glEnd();
  }
}

// The rectangle normal to `axis` at `level`, spanning lo..hi on the two other axes.
void rectangle_points(int axis, double level, const double lo[3], const double hi[3],
                      double p[4][3]) {
  // The other two axes follow cyclically, so axis 1 gives b = 2 and c = 0. The u and v tables walk
  // round the perimeter, which lets the same four points serve as a quad and as a line loop.
  const int b = (axis + 1) % 3, c = (axis + 2) % 3;
  const double u[4] = {lo[b], hi[b], hi[b], lo[b]};
  const double v[4] = {lo[c], lo[c], hi[c], hi[c]};
  for (int i = 0; i < 4; i++) {
    p[i][axis] = level;
    p[i][b] = u[i];
    p[i][c] = v[i];
  }
}

// Supports and rigid walls have looks of their own, unlike any part: a see-through fill that
// never hides the model (drawn in the translucent pass) and a solid outline.
struct Look {
  float fill[4];
  float line[4];
};
constexpr Look support_look = {{0.62f, 0.50f, 0.36f, 0.45f}, {0.35f, 0.25f, 0.12f, 1.0f}};
constexpr Look wall_look = {{0.40f, 0.55f, 0.80f, 0.40f}, {0.10f, 0.20f, 0.45f, 1.0f}};

// The opaque pass draws the outlines, the translucent pass the fills.
bool drawing_fills() {
  // The pass is read from GL rather than passed in as an argument. The start value GL_TRUE means
  // outlines if the query writes nothing.
  GLboolean depth_writes = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  return depth_writes == GL_FALSE;
}

void draw_plane_quad(double p[4][3], const Look& look) {
  if (drawing_fills()) {
    glColor4fv(look.fill);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) glVertex3dv(p[i]);
    glEnd();
    return;
  }
  glLineWidth(1.5f);
  glColor4fv(look.line);
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 4; i++) glVertex3dv(p[i]);
  glEnd();
  glLineWidth(1.0f);
}

// Plane 1.5 times the model, normal to `axis` at `level`.
void whole_plane_points(const ModelStore& m, int axis, double level, double p[4][3]) {
  // A model from 0 to 10 has centre 5 and extent 10, so the plane runs from −2.5 to 12.5. The
  // bounds computed for the normal axis itself are ignored by rectangle_points, which uses the
  // level there.
  double lo[3], hi[3];
  for (int i = 0; i < 3; i++) {
    const double centre = 0.5 * (m.size_info[i] + m.size_info[3 + i]);
    const double extent = m.size_info[3 + i] - m.size_info[i];
    lo[i] = centre - 0.75 * extent;
    hi[i] = centre + 0.75 * extent;
  }
  rectangle_points(axis, level, lo, hi, p);
}

// A circle of 361 points about `axis` through centre c.
void draw_circle(int axis, const double c[3], double radius) {
  const int b = (axis + 1) % 3, d = (axis + 2) % 3;
  glBegin(GL_LINE_STRIP);
  // The point at 360 degrees repeats the first one, because a line strip does not close itself.
  for (int k = 0; k <= 360; k++) {
    const double a = k * 3.1415926535 / 180.0;
    double p[3] = {c[0], c[1], c[2]};
    p[b] += radius * std::cos(a);
    p[d] += radius * std::sin(a);
    glVertex3dv(p);
  }
  glEnd();
}

// Inner and outer circles at both axial bounds of a round region about `axis` through p.
void draw_round_region(int axis, const double p[3], double r_in, double r_out, double s_lo,
                       double s_hi) {
  // The bounds are offsets from p along the axis, not coordinates: p at 2 with bounds 0 and 5 puts
  // the circles at 2 and 7.
  for (double s : {s_lo, s_hi}) {
    double c[3] = {p[0], p[1], p[2]};
    c[axis] += s;
    draw_circle(axis, c, r_in);
    draw_circle(axis, c, r_out);
  }
}

// Only the first letter counts and it must be lower case; anything else, an empty word included,
// gives −1, which callers test before using it as an index.
int axis_of_word(const char* w) {
  if (w[0] == 'x') return 0;
  if (w[0] == 'y') return 1;
  if (w[0] == 'z') return 2;
  return -1;
}

template <class Body>
void unlit(Body body) {
  // The saved groups cover the colour, line width and enable flags that the bodies change, so none
  // of these reach the next item. A return inside a body only leaves the lambda, so the matching
  // pop still runs.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
  glDisable(GL_LIGHTING);
  body();
  glPopAttrib();
}

// Vertices pair up into lines: red x, green y and blue z from the origin. The second and third red
// pairs cross each other to form a letter X beside the end of the x axis.
void axes_glyph(double size) {
  glBegin(GL_LINES);
  glColor4f(1, 0, 0, 1);
  glVertex3d(0, 0, 0);
  glVertex3d(size, 0, 0);
  glVertex3d(0.8 * size, 0.05 * size, 0);
  glVertex3d(size, 0.25 * size, 0);
  glVertex3d(0.8 * size, 0.25 * size, 0);
  glVertex3d(size, 0.05 * size, 0);
  glColor4f(0, 1, 0, 1);
  glVertex3d(0, 0, 0);
  glVertex3d(0, size, 0);
  glColor4f(0, 0, 1, 1);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, size);
  glEnd();
}

// A line from tail to head along the arrow's axis, and a head of four lines to the corners of
// a square of half-size L/100 set back L/50 from the tip.
void draw_arrow(const ModelStore& m, const ForceArrow& a) {
  // The head's base lies behind the tip, against the direction of the arrow. With max_length 100
  // and an arrow towards positive, back is −2 and half is 1.
  const double back = a.head[a.axis] >= a.tail[a.axis] ? -m.max_length / 50.0 : m.max_length / 50.0;
  const double half = m.max_length / 100.0;
  const int u = (a.axis + 1) % 3, v = (a.axis + 2) % 3;
  glBegin(GL_LINES);
  glVertex3dv(a.tail);
  glVertex3dv(a.head);
  for (int k = 0; k < 4; k++) {
    double c[3] = {a.head[0], a.head[1], a.head[2]};
    c[a.axis] += back;
    // The two bits of k run through the four sign combinations, one for each corner of the square.
    c[u] += (k & 1) ? half : -half;
    c[v] += (k & 2) ? half : -half;
    glVertex3dv(a.head);
    glVertex3dv(c);
  }
  glEnd();
}

void force_label(const double at[3], double value) {
  // The value keeps its sign, so −1500 reads "-1.500e+03[N]".
  char text[64];
  std::snprintf(text, sizeof text, "%.3e[N]", value);
  draw_text(at[0], at[1], at[2], BitmapFont::helvetica12, text);
}

}  // namespace

void draw_axes(const ModelStore& m) {
  unlit([&] { axes_glyph(0.1 * m.max_length); });
}

void draw_part_axes(const ModelStore& m) {
  unlit([&] {
    for (int i = 0; i < m.part_num_o && i < static_cast<int>(m.part_o.size()); i++) {
      const PartInfo& p = m.part_o[i];
      if (p.visible != 1) continue;
      glPushMatrix();
      glTranslated(p.origin[0], p.origin[1], p.origin[2]);
      // GL applies the last rotation to the vertices first: euler_ang[2] about z, then
      // euler_ang[1] about x, then euler_ang[0] about z, and the translation last. The angles are
      // in degrees, and swapping the calls would turn the glyph differently.
      glRotated(p.euler_ang[0], 0, 0, 1);
      glRotated(p.euler_ang[1], 1, 0, 0);
      glRotated(p.euler_ang[2], 0, 0, 1);
      axes_glyph(0.1 * m.max_length);
      glPopMatrix();
    }
  });
}

void draw_supports(const ModelStore& m) {
  unlit([&] {
    for (int i = 0; i < m.bc_num && i < static_cast<int>(m.bc.size()); i++) {
      const BoundaryCondition& b = m.bc[i];
      // A volume is handled before the axis is looked at, since a box needs none.
      if (b.kind == SupportKind::volume) {
        if (drawing_fills()) {
          glColor4fv(support_look.fill);
          draw_box_faces(b.value);
        } else {
          glColor4fv(support_look.line);
          draw_box_edges(b.value);
        }
        continue;
      }
      const int axis = code_number(b.axis);
      if (axis < 0 || axis > 2) continue;
      const double lo[3] = {b.value[0], b.value[2], b.value[4]};
      const double hi[3] = {b.value[1], b.value[3], b.value[5]};
      double p[4][3];
      // Both plane kinds take their level from the low bound of their own axis: for axis 2 that is
      // value[4], and value[5] is not used.
      if (b.kind == SupportKind::whole_plane)
        whole_plane_points(m, axis, lo[axis], p);
      else
        rectangle_points(axis, lo[axis], lo, hi, p);
      draw_plane_quad(p, support_look);
    }
  });
}

void draw_rigid_walls(const ModelStore& m, double time) {
  unlit([&] {
    for (int i = 0; i < m.rigid_wall_num && i < static_cast<int>(m.rigid_wall.size()); i++) {
      const RigidWall& w = m.rigid_wall[i];
      // This test comes before the matrix push, so a skipped wall leaves the matrix stack
      // balanced.
      if (w.axis < 0 || w.axis > 2) continue;
      glPushMatrix();
      // The motion expressions give the shift from the region's own position at this time. Each
      // wall has its own push and pop, so shifts do not add up from wall to wall.
      glTranslated(evaluate_in(w.motion_expr[0], m, time), evaluate_in(w.motion_expr[1], m, time),
                   evaluate_in(w.motion_expr[2], m, time));

      const double lo[3] = {w.region[0], w.region[2], w.region[4]};
      const double hi[3] = {w.region[1], w.region[3], w.region[5]};
      double p[4][3];
      // For this type the region holds a centre, a radius and a length instead of bounds. One
      // radius serves as both inner and outer, and the wall has an outline but no fill.
      if (w.wall_type == 2) {
        glColor4fv(wall_look.line);
        const double base[3] = {w.region[0], w.region[1], w.region[2]};
        if (!drawing_fills())
          draw_round_region(w.axis, base, w.region[3], w.region[3], 0.0, w.region[4]);
      } else {
        if (w.wall_type == 0)
          whole_plane_points(m, w.axis, lo[w.axis], p);
        else
          rectangle_points(w.axis, lo[w.axis], lo, hi, p);
        draw_plane_quad(p, wall_look);
      }
      glPopMatrix();
    }
  });
}

void draw_forces(const ModelStore& m) {
  unlit([&] {
    glColor4f(1, 0, 1, 1);
    for (int i = 0; i < m.force_num && i < static_cast<int>(m.force.size()); i++) {
      const ApplyForce& f = m.force[i];
      ForceArrow arrow;
      if (!force_arrow(m, f, arrow)) continue;
      if (f.type != ForceType::node) {
        double area[6];
        // This is the same clipped area whose centre force_arrow took as the base, so the arrow
        // and label stay centred on the box.
        drawn_force_area(m, f, area);
        glLineWidth(2.0f);
        draw_box_edges(area);
        glLineWidth(1.0f);
      }
      draw_arrow(m, arrow);
      force_label(arrow.base, f.value);
    }
  });
}

void draw_rigid_elements(const ModelStore& m) {
  unlit([&] {
    glColor4f(1, 0, 0, 1);
    glLineWidth(2.0f);
    for (int i = 0; i < m.rigid_element_num && i < static_cast<int>(m.rigid_element.size()); i++) {
      const RigidElement& r = m.rigid_element[i];
      double label[3] = {r.point[0], r.point[1], r.point[2]};
      // A box region holds low and high pairs and is labelled at its high corner. A round one
      // takes its axis from the first expression, its radii from slots 1 and 2 and its axial
      // bounds from slots 3 and 4, and is labelled at its point.
      if (r.round == 0) {
        draw_box_edges(r.region);
        label[0] = r.region[1];
        label[1] = r.region[3];
        label[2] = r.region[5];
      } else {
        const int axis = axis_of_word(r.region_expr[0]);
        if (axis < 0) continue;
        draw_round_region(axis, r.point, r.region[1], r.region[2], r.region[3], r.region[4]);
      }
      draw_text(label[0], label[1], label[2], BitmapFont::helvetica12, r.name);
    }
  });
}

void draw_contact_regions(const ModelStore& m) {
  unlit([&] {
    glColor4f(0, 0.5f, 1, 1);
    glLineWidth(2.0f);
    for (int i = 0; i < m.element_contact_num && i < static_cast<int>(m.element_contact_def.size());
         i++) {
      const ElementContact& c = m.element_contact_def[i];
      double label[3] = {c.region[0], c.region[2], c.region[4]};
      if (c.region_kind == 1) {
        draw_box_edges(c.region);
      } else if (c.region_kind == 2) {
        // The axis letter is the seventh character of the region name, so the six before it must
        // be present. Radii and axial bounds sit in slots 3 to 6 here, after the centre in slots 0
        // to 2.
        const int axis = axis_of_word(c.region_name + 6);
        if (axis < 0) continue;
        draw_round_region(axis, c.region, c.region[3], c.region[4], c.region[5], c.region[6]);
        label[0] = c.region[0];
        label[1] = c.region[1];
        label[2] = c.region[2];
      } else {
        // Other region kinds draw nothing, not even their name.
        continue;
      }
      draw_text(label[0], label[1], label[2], BitmapFont::helvetica12, c.name);
    }
  });
}

void draw_part_names(const ModelStore& m) {
  unlit([&] {
    for (int i = 0; i < m.part_num_o && i < static_cast<int>(m.part_o.size()); i++) {
      const PartInfo& p = m.part_o[i];
      // The colour has to be set before the text, because GL takes the raster colour when the
      // raster position is set. Names are drawn whether or not the part is visible.
      glColor4d(p.color_rgb[0], p.color_rgb[1], p.color_rgb[2], 1.0);
      draw_text(p.origin[0], p.origin[1], p.origin[2], BitmapFont::helvetica12, p.name);
    }
  });
}

void draw_dimensions(const ModelStore& m) {
  unlit([&] {
    glColor4f(0, 0, 0, 1);
    for (int i = 0; i < m.part_num_o && i < static_cast<int>(m.part_o.size()); i++) {
      if (m.part_o[i].visible != 1) continue;
      for (const DimensionLine& d : part_dimensions(m.part_o[i])) {
        glBegin(GL_LINES);
        // Six points make three separate lines.
        for (int k = 0; k < 6; k++) glVertex3dv(d.line[k]);
        glEnd();
        draw_text(d.axis_at[0], d.axis_at[1], d.axis_at[2], BitmapFont::helvetica12, d.axis_name);
        draw_text(d.text_at[0], d.text_at[1], d.text_at[2], BitmapFont::helvetica12, d.text);
      }
    }
  });
}

// The undeformed shapes as thin outlines: they show where the mesh started without hiding any
// of the result drawn over or through them.
void draw_shapes(const ModelStore& m) {
  unlit([&] {
    glColor4f(0.15f, 0.25f, 0.45f, 1.0f);
    glLineWidth(1.0f);
    for (int i = 0; i < m.part_num_o && i < static_cast<int>(m.part_o.size()); i++) {
      const PartInfo& p = m.part_o[i];
      if (p.visible != 1) continue;
      // The points are sent without a part matrix, so they must already be in model coordinates,
      // unlike the glyph in draw_part_axes. Each line is its own strip, which keeps separate
      // pieces unconnected, and a closed one has to repeat its first point.
      for (const auto& line : part_shape_outline(p).lines) {
        glBegin(GL_LINE_STRIP);
        for (const auto& v : line) glVertex3dv(v.data());
        glEnd();
      }
    }
  });
}

}  // namespace quarzel
