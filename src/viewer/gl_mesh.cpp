#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/model_store.h"
#include "viewer/gl_draw.h"
#include "viewer/mesh_faces.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

// Node coordinates plus display displacement, as floats for the vertex array.
const std::vector<float>& deformed_positions(const ModelStore& m, const FrameSetup& fs) {
  static std::vector<float> pos;
  const size_t len = 3 * static_cast<size_t>(std::max(m.point_num, 0));
  pos.assign(len, 0.0f);
  const size_t have = std::min(len, m.node_xyz.size());
  for (size_t j = 0; j < have; j++) pos[j] = static_cast<float>(m.node_xyz[j]);
  const size_t shift = std::min(len, fs.disp.size());
  for (size_t j = 0; j < shift; j++) pos[j] += static_cast<float>(fs.disp[j]);
  return pos;
}

GLenum face_mode(const MeshFaces& faces) {
  return faces.corners == 4 ? GL_QUADS : GL_TRIANGLES;
}

void draw_face_range(const MeshFaces& faces, int first, int last) {
  if (last <= first) return;
  glDrawElements(face_mode(faces), (last - first) * faces.corners, GL_UNSIGNED_INT,
                 faces.index.data() + static_cast<size_t>(first) * faces.corners);
}

// Contour colours per node, alpha model_trans.
void draw_contour_faces(const ModelStore& m, const MeshFaces& faces, const ContourFrame& cf) {
  static std::vector<float> colour;
  const size_t n = static_cast<size_t>(std::max(m.point_num, 0));
  colour.assign(4 * n, 0.0f);
  for (size_t i = 0; i < n && i < cf.t.size(); i++) {
    colour_map(cf.t[i], &colour[4 * i]);
    colour[4 * i + 3] = model_trans;
  }
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, colour.data());
  draw_face_range(faces, 0, faces.face_count());
  glDisableClientState(GL_COLOR_ARRAY);
}

// Every face in the colour of its part, alpha model_trans, unlit.
void draw_part_colour_faces(const ModelStore& m, const MeshFaces& faces) {
  for (size_t p = 0; p + 1 < faces.part_first.size(); p++) {
    const double* c = m.part[p].color_rgb;
    glColor4f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
              model_trans);
    draw_face_range(faces, faces.part_first[p], faces.part_first[p + 1]);
  }
}

// Lit part colours: each face carries its (unnormalised) normal, so vertices are not shared.
void draw_lit_part_faces(const ModelStore& m, const MeshFaces& faces,
                         const std::vector<float>& pos) {
  static std::vector<float> vert, normal;
  const int c = faces.corners;
  const size_t count = faces.index.size();
  vert.resize(3 * count);
  normal.resize(3 * count);
  for (size_t f = 0; f < faces.face_part.size(); f++) {
    const float* p0 = &pos[3 * faces.index[f * c]];
    const float* p1 = &pos[3 * faces.index[f * c + 1]];
    const float* pl = &pos[3 * faces.index[f * c + c - 1]];
    const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float b[3] = {pl[0] - p0[0], pl[1] - p0[1], pl[2] - p0[2]};
    const float nrm[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]};
    for (int i = 0; i < c; i++) {
      const size_t v = f * c + i;
      std::copy(&pos[3 * faces.index[v]], &pos[3 * faces.index[v]] + 3, &vert[3 * v]);
      std::copy(nrm, nrm + 3, &normal[3 * v]);
    }
  }
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The face normals are cross products of edges, as long as the edges: without unit normals
  // the shading would follow the element size instead of the face orientation.
  glEnable(GL_NORMALIZE);
  const float black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  // Faces seen from behind are lit like front faces, and faces turned away from the light keep
  // enough ambient light to show their colour.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const float ambient_light[4] = {0.5f, 0.5f, 0.5f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient_light);
  glVertexPointer(3, GL_FLOAT, 0, vert.data());
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, normal.data());
  for (size_t p = 0; p + 1 < faces.part_first.size(); p++) {
    const int first = faces.part_first[p], last = faces.part_first[p + 1];
    if (last <= first) continue;
    const double* rgb = m.part[p].color_rgb;
    const float diffuse[4] = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f};
    const float ambient[4] = {0.5f * diffuse[0], 0.5f * diffuse[1], 0.5f * diffuse[2], 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
    glDrawArrays(face_mode(faces), first * c, (last - first) * c);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glPopAttrib();
}

}  // namespace

bool element_faces_opaque() {
  return model_trans >= 1.0f || contour_type == contour_part_color;
}

void draw_nodes(const ModelStore& m) {
  const size_t n = std::min(static_cast<size_t>(std::max(m.point_num, 0)), m.node_xyz.size() / 3);
  if (n == 0) return;
  // An unlit sphere of radius max_length/1000 covers a few pixels: one point of its projected
  // diameter draws the same marker for 10^5 nodes at a small part of the cost of the spheres
  // (and square points at half the cost of smoothed ones on the software renderer).
  GLint viewport[4];
  GLdouble projection[16];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const double pixels_per_unit_at_eye = 0.5 * viewport[3] * projection[5] / m.max_length;
  const float diameter =
      static_cast<float>(std::max(1.0, 2.0 * (m.max_length / 1000.0) * pixels_per_unit_at_eye));
  static std::vector<float> pos;
  pos.assign(m.node_xyz.begin(), m.node_xyz.begin() + 3 * n);
  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_POINT_SMOOTH);
  glPointSize(diameter);
  glColor4f(1, 0, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, pos.data());
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(n));
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopAttrib();
}

void draw_element_faces(const ModelStore& m, const FrameSetup& fs, const ContourFrame& cf) {
  const MeshFaces& faces = cached_mesh_faces(m, element_faces_opaque());
  if (faces.face_count() == 0) return;
  const std::vector<float>& pos = deformed_positions(m, fs);
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  // Faces sit a little behind their outlines so that the edges stay visible, and in front of
  // the shape fills that coincide with them (those are pushed back further).
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  glDisable(GL_LIGHTING);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, pos.data());
  if (contour_type == contour_part_color) {
    draw_lit_part_faces(m, faces, pos);
  } else if (cf.part_colours) {
    draw_part_colour_faces(m, faces);
  } else {
    draw_contour_faces(m, faces, cf);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopAttrib();
}

void draw_element_edges(const ModelStore& m, const FrameSetup& fs) {
  // Interior edges are hidden only while opaque faces are drawn.
  const MeshFaces& faces = cached_mesh_faces(m, element_faces_opaque() && view_fem == 1);
  if (faces.edges.empty()) return;
  const std::vector<float>& pos = deformed_positions(m, fs);
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glLineWidth(2.0f);
  glColor4f(0, 0, 0, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, pos.data());
  glDrawElements(GL_LINES, static_cast<GLsizei>(faces.edges.size()), GL_UNSIGNED_INT,
                 faces.edges.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopAttrib();
}

}  // namespace quarzel
