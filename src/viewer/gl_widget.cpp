#include "viewer/gl_widget.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <algorithm>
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

bool GLWidget::animating() const {
  const ModelStore& m = *shown_;
  if (m.realtime_mode == 1 || m.animation_on == 1) return true;
  return m.ana_type == AnalysisType::eigen && result_shown && oscillation_on &&
         frame_setup.scale > 0.0;
}

void GLWidget::advanceGears() {
  if (!animating()) return;
  const int frame = shown_->i_anime;
  // A real-time run computes its next frame here, between two repaints, so that the user
  // sees every frame as soon as it is computed. It steps the working store, so only while the
  // view shows that one.
  if (shown_ == &model_store && step_realtime_frame()) {
    if (!realtime_run_going_on())
      emit realtimeFinished();
    else
      emit realtimeStepped();
  } else {
    advance_frame(*shown_, frame_setup);
  }
  set_timer_interval();
  update();
  if (shown_->i_anime != frame) emit frameAdvanced();
}

void GLWidget::set_timer_interval() {
  const int interval =
      shown_->realtime_mode == 1 ? realtime_pause_ms_ : static_cast<int>(50.0 / speed_);
  if (timer_->interval() != interval) timer_->setInterval(interval);
}

void GLWidget::setRealtimePause(int ms) {
  realtime_pause_ms_ = ms;
  set_timer_interval();
}

void GLWidget::setPlaybackSpeed(double factor) {
  speed_ = std::clamp(factor, 0.05, 20.0);
  set_timer_interval();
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
    const double max_length = shown_->max_length;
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
  // A height of zero gives an aspect of 1 instead of a division by zero; 800 by 600 gives 1.333.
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
  const ModelStore& m = *shown_;
  glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const qreal ratio = devicePixelRatio();
  glViewport(0, 0, static_cast<int>(view_width_ * ratio), static_cast<int>(view_height_ * ratio));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, aspect_, m.max_length / 100.0, m.max_length * 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The light goes with the viewer: light_pos model sizes from the eye along the view's axes
  // (x right, y up, z backwards), over the viewer's right shoulder by default, so that the
  // faces turned to the viewer are lit whatever the turn, and never from inside the model.
  const GLfloat light[4] = {static_cast<float>(light_pos[0] * m.max_length),
                            static_cast<float>(light_pos[1] * m.max_length),
                            static_cast<float>(light_pos[2] * m.max_length), 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  gluLookAt(0.0, 0.0, m.max_length, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  glTranslatef(static_cast<float>(view_shift[0]), static_cast<float>(view_shift[1]),
               static_cast<float>(view_shift[2]));
  glMultMatrixd(trackball.matrix);
  glTranslatef(static_cast<float>(-(m.size_info[0] + m.size_info[3]) / 2),
               static_cast<float>(-(m.size_info[1] + m.size_info[4]) / 2),
               static_cast<float>(-(m.size_info[2] + m.size_info[5]) / 2));
}

void GLWidget::requestFit(const Quat& turn) {
  fit_turn_ = turn;
  fit_pending_ = true;
  update();
}

void GLWidget::requestFit() {
  requestFit(trackball.current);
}

void GLWidget::resetView() {
  requestFit(view_direction_turn(ViewDirection::iso));
}

void GLWidget::paintGL() {
  ModelStore& m = *shown_;
  set_up_frame(m, frame_setup, false);
  if (fit_pending_) {
    fit_view(m, frame_setup.time, fit_turn_, aspect_);
    fit_pending_ = false;
  }
  set_camera();
  compute_contour_frame(m, frame_setup.anim_factor, contour_);
  draw_scene(m, frame_setup, contour_);
}

void GLWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Seeds the position that the first move is measured from, so a new drag does not jump.
  last_x_ = p.x();
  last_y_ = p.y();
  if (rotate_mode && (event->buttons() & Qt::LeftButton)) trackball_start(trackball, p.x(), p.y());
}

void GLWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const double max_length = shown_->max_length;
  const int dx = p.x() - last_x_, dy = p.y() - last_y_;
  const double pan_pixel = pixel_size_at_centre(max_length, view_shift, height());
  if (event->buttons() & Qt::LeftButton) {
    if (translate_mode) pan_view(view_shift, dx, dy, pan_pixel);
    if (rotate_mode) trackball_motion(trackball, p.x(), p.y());
  } else if (event->buttons() & Qt::MiddleButton) {
    pan_view(view_shift, dx, dy, pan_pixel);
  } else if (event->buttons() & Qt::RightButton) {
    zoom_view(view_shift, dy, max_length);
  }
  last_x_ = p.x();
  last_y_ = p.y();
  update();
}

// One notch of a standard wheel is 120 eighths of a degree.
void GLWidget::wheelEvent(QWheelEvent* event) {
  wheel_zoom(view_shift, event->angleDelta().y() / 120.0, shown_->max_length);
  event->accept();
  update();
}

void GLWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  last_x_ = p.x();
  last_y_ = p.y();
  if (rotate_mode) trackball_stop(trackball, p.x(), p.y());
  update();
}

}  // namespace quarzel
