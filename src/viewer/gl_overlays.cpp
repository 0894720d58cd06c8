/*
 * Draws text and flat graphics over a finished 3D picture with fixed-function OpenGL, so it runs
 * after the scene and in a current context. The title, colour bar and information line pass their
 * drawing as a lambda to one helper, which sets up a 0..100 square and then puts matrices and
 * enable flags back. The orientation triad sets its own viewport and follows the shared trackball.
 * Text ends in GLUT bitmap characters, which need GLUT initialised first.
 */
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "model/model_store.h"
#include "viewer/gl_draw.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

void* glut_font(BitmapFont font) {
  switch (font) {
    case BitmapFont::helvetica10:
      return GLUT_BITMAP_HELVETICA_10;
    case BitmapFont::helvetica12:
      return GLUT_BITMAP_HELVETICA_12;
    default:
      return GLUT_BITMAP_HELVETICA_18;
  }
}

// Lighting and depth test off (the overlays lie over the model whatever is in front), a
// 0..100 orthographic projection and an identity model-view for the body.
template <class Body>
void with_overlay_view(Body body) {
  // The saved bit covers the enable flags but neither the current colour nor the matrix mode, so a
  // body's colour stays set and the mode is put back by hand at the end.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0.0, 100.0, 0.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  body();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

}  // namespace

void draw_text(double x, double y, double z, BitmapFont font, const std::string& text) {
  // The raster position takes the current colour, so glColor must come before this call. A start
  // point outside the view volume makes it invalid and the whole string is dropped.
  glRasterPos3d(x, y, z);
  for (unsigned char c : text) glutBitmapCharacter(glut_font(font), c);
}

void draw_title_line(const ModelStore& m) {
  with_overlay_view([&] {
    glColor4f(0, 0, 0, 1);
    draw_text(10, 5, 0, BitmapFont::helvetica18, title_text(m));
  });
}

void draw_colour_bar(const ModelStore& m, const ContourFrame& cf) {
  const ContourRange bar = colour_bar_range(cf.range, m.ana_type);
  with_overlay_view([&] {
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINE_LOOP);
    glVertex2d(85, 10);
    glVertex2d(85, 90);
    glVertex2d(90, 90);
    glVertex2d(90, 10);
    glEnd();
    float lo[3], hi[3];
    // Twenty bands of 4 units fill the frame from 10 to 90, shaded between their end colours: k =
    // 5 runs from 0.25 at height 30 to 0.30 at 34.
    for (int k = 0; k < 20; k++) {
      colour_map(k / 20.0, lo);
      colour_map((k + 1) / 20.0, hi);
      glBegin(GL_POLYGON);
      glColor4f(lo[0], lo[1], lo[2], 1);
      glVertex2d(85, 10 + 4 * k);
      glVertex2d(90, 10 + 4 * k);
      glColor4f(hi[0], hi[1], hi[2], 1);
      glVertex2d(90, 14 + 4 * k);
      glVertex2d(85, 14 + 4 * k);
      glEnd();
    }
    // Indices 0 to 20 are read, one label per band edge, so the list must hold at least 21.
    const std::vector<std::string> labels = colour_bar_labels(bar);
    glColor4f(0, 0, 0, 1);
    for (int k = 0; k < 20; k++) draw_text(90.9, 10 + 4 * k, 0, BitmapFont::helvetica10, labels[k]);
    draw_text(90.9, 90, 0, BitmapFont::helvetica10, labels[20]);
    if (m.ana_type != AnalysisType::eigen)
      draw_text(90.9, 94.5, 0, BitmapFont::helvetica10, contour_unit(contour_type));
  });
}

void draw_info_line(const ModelStore& m) {
  const std::string text = info_text(m);
  if (text.empty()) return;
  with_overlay_view([&] {
    glColor4f(0, 0, 0, 1);
    draw_text(10, 90, 0, BitmapFont::helvetica18, text);
  });
}

// The model's axes as the view turns them, in a square at the lower left corner: x red, y
// green, z blue, each with its letter.
void draw_orientation_triad() {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // A 1200 x 900 viewport gives 150 pixels; a shorter side under 48 gives less than 8 and no
  // triad.
  const int size = std::min(viewport[2], viewport[3]) / 6;
  if (size < 8) return;
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glViewport(viewport[0] + size / 8, viewport[1] + viewport[3] / 10, size, size);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The camera's trackball matrix is applied without its shift, so panning and zooming leave the
  // triad in place.
  glMultMatrixd(trackball.matrix);
  const char* const names[3] = {"x", "y", "z"};
  glLineWidth(2.0f);
  for (int a = 0; a < 3; a++) {
    float colour[3] = {0, 0, 0};
    colour[a] = 1.0f;
    double tip[3] = {0, 0, 0};
    tip[a] = 0.7;
    glColor3fv(colour);
    glBegin(GL_LINES);
    glVertex3d(0, 0, 0);
    glVertex3dv(tip);
    glEnd();
    tip[a] = 0.82;
    draw_text(tip[0], tip[1], tip[2], BitmapFont::helvetica12, names[a]);
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

}  // namespace quarzel
