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

// Newell's normal of face f, Σ (Pi − Pi+1) × (Pi + Pi+1) / 2 over its edges: along the face's
// normal for any corner order, also for a quadrilateral with a repeated corner (a triangle).
void face_normal(const MeshFaces& faces, const std::vector<float>& pos, size_t f, float n[3]) {
  const int c = faces.corners;
  n[0] = n[1] = n[2] = 0.0f;
  for (int i = 0; i < c; i++) {
    const float* a = &pos[3 * faces.index[f * c + i]];
    const float* b = &pos[3 * faces.index[f * c + (i + 1) % c]];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
}

// Every corner of every face with its position, its face's normal and its colour: the map
// colour of its node's contour value, or its part's colour; alpha model_trans.
struct FaceArrays {
  std::vector<float> vert, normal, colour;
};

void fill_face_arrays(const ModelStore& m, const MeshFaces& faces, const std::vector<float>& pos,
                      const ContourFrame& cf, FaceArrays& out) {
  const int c = faces.corners;
  const size_t count = faces.index.size();
  out.vert.resize(3 * count);
  out.normal.resize(3 * count);
  out.colour.resize(4 * count);
  for (size_t f = 0; f < faces.face_part.size(); f++) {
    float n[3];
    face_normal(faces, pos, f, n);
    const int part = faces.face_part[f];
    const double* rgb = part < static_cast<int>(m.part.size()) ? m.part[part].color_rgb : nullptr;
    for (int i = 0; i < c; i++) {
      const size_t v = f * c + i;
      const unsigned node = faces.index[v];
      std::copy(&pos[3 * node], &pos[3 * node] + 3, &out.vert[3 * v]);
      std::copy(n, n + 3, &out.normal[3 * v]);
      float* colour = &out.colour[4 * v];
      if (cf.part_colours || node >= cf.t.size()) {
        for (int k = 0; k < 3; k++) colour[k] = rgb ? static_cast<float>(rgb[k]) : 0.7f;
      } else {
        colour_map(cf.t[node], colour);
      }
      colour[3] = model_trans;
    }
  }
}

// Faces lit flat by light 0 (two-sided, so that a face seen from behind is lit as from the
// front), their colour as ambient and diffuse material: a face turned to the light shows its
// colour as it is, one turned away a little over half as bright, never black.
void draw_lit_faces(const MeshFaces& faces, const FaceArrays& a) {
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The face normals are cross products of edges, as long as the edges: without unit normals
  // the shading would follow the element size instead of the face orientation.
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const float ambient[4] = {0.35f, 0.35f, 0.35f, 1}, diffuse[4] = {0.65f, 0.65f, 0.65f, 1};
  const float none[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, a.vert.data());
  glNormalPointer(GL_FLOAT, 0, a.normal.data());
  glColorPointer(4, GL_FLOAT, 0, a.colour.data());
  glDrawArrays(face_mode(faces), 0, static_cast<GLsizei>(faces.index.size()));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopAttrib();
}

}  // namespace

bool element_faces_opaque() {
  return model_trans >= 1.0f;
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
  static FaceArrays arrays;
  fill_face_arrays(m, faces, deformed_positions(m, fs), cf, arrays);
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  // Faces sit a little behind their outlines so that the edges stay visible.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  draw_lit_faces(faces, arrays);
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
