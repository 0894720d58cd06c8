#include "viewer/gl_widget.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QThread>
#include <QWheelEvent>
#include <cstdio>
#include <cstdlib>

#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/startup_defaults.h"
#include "viewer/frame_setup.h"
#include "viewer/gl_draw.h"
#include "viewer/realtime_step.h"
#include "viewer/view_fit.h"
#include "viewer/view_state.h"

namespace quarzel {

void init_glut_once() {
  static bool done = false;
  if (done) return;
  static char name[] = "quarzel";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  done = true;
}

void set_default_view_format() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}

GLWidget::GLWidget(QWidget* parent, bool run_startup)
    : QOpenGLWidget(parent), run_startup_(run_startup), timer_(new QTimer(this)) {
  init_glut_once();
  // The view takes the keys (passing those it does not use to the window) without a click.
  setFocusPolicy(Qt::StrongFocus);
  connect(timer_, &QTimer::timeout, this, &GLWidget::advanceGears);
  const int interval = 50;
  timer_->start(interval);
  std::printf(" Qt timer %d[ms]\n", interval);
}

void GLWidget::advanceGears() {
  update();
}

void GLWidget::initializeGL() {
  // The settings and the start-up defaults are set once per process, by the first view.
  static bool process_started = false;
  const bool first = !initialised_;
  if (first && run_startup_ && !process_started) {
    if (!read_setting_file()) std::exit(1);
    set_startup_defaults();
    process_started = true;
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat position[4] = {100, 100, 100, 1};
  const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1};
  const GLfloat specular[4] = {1, 1, 1, 1};
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_ALPHA_TEST);
  if (first) {
    view_shift[0] = view_shift[1] = view_shift[2] = 0.0;
    for (float& l : light_pos) l = static_cast<float>(max_length);
    aspect_ = 4.0f / 3.0f;
    trackball_reset(trackball);
    rotate_mode = 0;
    translate_mode = 1;
    std::printf("max_length = %.3e\n", max_length);
  }
  initialised_ = true;
  if (first) emit firstInitialised();
}

void GLWidget::resizeGL(int w, int h) {
  trackball_set_viewport(trackball, w, h);
  glViewport(0, 0, w, h);
  aspect_ = h > 0 ? static_cast<float>(w) / h : 1.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  view_width_ = static_cast<float>(w);
  view_height_ = static_cast<float>(h);
}

// Perspective on the projection matrix (lighting is computed in eye space), the rest on the
// model-view: look-at, pan/zoom, trackball, and the model centre to the origin.
void GLWidget::set_camera() {
  glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const qreal ratio = devicePixelRatio();
  glViewport(0, 0, static_cast<int>(view_width_ * ratio), static_cast<int>(view_height_ * ratio));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, aspect_, max_length / 100.0, max_length * 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, max_length, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  glTranslatef(static_cast<float>(view_shift[0]), static_cast<float>(view_shift[1]),
               static_cast<float>(view_shift[2]));
  glMultMatrixd(trackball.matrix);
  glTranslatef(static_cast<float>(-(size_info[0] + size_info[3]) / 2),
               static_cast<float>(-(size_info[1] + size_info[4]) / 2),
               static_cast<float>(-(size_info[2] + size_info[5]) / 2));
  const GLfloat light[4] = {light_pos[0], light_pos[1], light_pos[2], 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
}

void GLWidget::requestFit(const Quat& turn) {
  fit_turn_ = turn;
  fit_pending_ = true;
}

void GLWidget::requestFit() {
  requestFit(trackball.current);
}

void GLWidget::resetView() {
  fit_pending_ = false;
  view_shift[0] = view_shift[1] = view_shift[2] = 0.0;
  trackball_reset(trackball);
}

void GLWidget::freeze() {
  if (frozen_) return;
  frozen_frame_ = grabFramebuffer().convertToFormat(QImage::Format_RGBA8888).mirrored();
  frozen_ = true;
}

void GLWidget::thaw() {
  frozen_ = false;
  frozen_frame_ = QImage();
}

// The frozen frame stretched over the whole viewport.
void GLWidget::draw_frozen_frame() {
  const qreal ratio = devicePixelRatio();
  const int w = static_cast<int>(view_width_ * ratio), h = static_cast<int>(view_height_ * ratio);
  glViewport(0, 0, w, h);
  glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (frozen_frame_.isNull()) return;
  glPushAttrib(GL_ENABLE_BIT | GL_PIXEL_MODE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRasterPos2d(-1.0, -1.0);
  glPixelZoom(static_cast<float>(w) / frozen_frame_.width(),
              static_cast<float>(h) / frozen_frame_.height());
  glDrawPixels(frozen_frame_.width(), frozen_frame_.height(), GL_RGBA, GL_UNSIGNED_BYTE,
               frozen_frame_.constBits());
  glPixelZoom(1.0f, 1.0f);
  glPopAttrib();
}

void GLWidget::paintGL() {
  if (frozen_) {
    draw_frozen_frame();
    return;
  }
  if (fit_pending_) {
    fit_view(fit_turn_, aspect_);
    fit_pending_ = false;
  }
  set_camera();
  set_up_frame(frame_setup);
  compute_contour_frame(frame_setup.anim_factor, contour_);
  draw_scene(frame_setup, contour_);
  // A real-time explicit run computes its next frame after this one is drawn, then pauses so
  // that the user can follow it.
  if (step_realtime_frame()) {
    if (realtime_mode == 0)
      emit realtimeFinished();
    else
      emit realtimeStepped();
    QThread::msleep(realtime_pause_ms_);
  }
}

void GLWidget::mousePressEvent(QMouseEvent* event) {
  if (frozen_) return;
  const QPoint p = event->position().toPoint();
  last_x_ = p.x();
  last_y_ = p.y();
  if (rotate_mode && (event->buttons() & Qt::LeftButton)) trackball_start(trackball, p.x(), p.y());
}

void GLWidget::mouseMoveEvent(QMouseEvent* event) {
  if (frozen_) return;
  const QPoint p = event->position().toPoint();
  const int dx = p.x() - last_x_, dy = p.y() - last_y_;
  if (event->buttons() & Qt::LeftButton) {
    if (translate_mode) pan_view(view_shift, dx, dy, max_length);
    if (rotate_mode) trackball_motion(trackball, p.x(), p.y());
  } else if (event->buttons() & Qt::MiddleButton) {
    pan_view(view_shift, dx, dy, max_length);
  } else if (event->buttons() & Qt::RightButton) {
    zoom_view(view_shift, dy, max_length);
  }
  last_x_ = p.x();
  last_y_ = p.y();
}

// One notch of a standard wheel is 120 eighths of a degree.
void GLWidget::wheelEvent(QWheelEvent* event) {
  if (frozen_) return;
  wheel_zoom(view_shift, event->angleDelta().y() / 120.0, max_length);
  event->accept();
}

void GLWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (frozen_) return;
  const QPoint p = event->position().toPoint();
  last_x_ = p.x();
  last_y_ = p.y();
  if (rotate_mode) trackball_stop(trackball, p.x(), p.y());
}

}  // namespace quarzel
