// The 3D view: owns the GL context, the camera and the mouse interaction, and redraws the
// whole scene from the store it is given (the working store unless told otherwise) when
// something changed, and every 50 ms while the picture moves by itself.
#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QTimer>

#include "model/model_store.h"
#include "viewer/contour_values.h"
#include "viewer/trackball.h"

namespace quarzel {

// glutInit with a private argv, once per process (the bitmap fonts need it).
void init_glut_once();

// The surface format the view needs (compatibility profile for the fixed-function calls);
// set it as the default before the application object is created.
void set_default_view_format();

class GLWidget : public QOpenGLWidget {
  Q_OBJECT

 public:
  // run_startup: the first initialisation reads the settings file and sets the start-up
  // defaults; off where the model store already holds what is to be drawn.
  explicit GLWidget(QWidget* parent = nullptr, bool run_startup = true);

  float aspect() const { return aspect_; }
  // The pause after every real-time frame (100 ms; tests shorten it).
  void setRealtimePause(int ms);
  // Frames of an animation per second, as a factor on 20 (the 50 ms tick).
  void setPlaybackSpeed(double factor);
  double playbackSpeed() const { return speed_; }

  // True while the picture moves by itself: an eigen mode oscillates, a stored history plays
  // back or a real-time run steps. Only then does the timer repaint.
  bool animating() const;

  // The next frame turns the model by `turn` and fits everything drawn in the view (at the
  // aspect of that frame, so a resize in between is taken into account).
  void requestFit(const Quat& turn);
  // The same with the current rotation.
  void requestFit();
  // The camera a load gives: from three-quarters, z up, everything drawn framed.
  void resetView();

  // The store the view draws from: a copy while a command on another thread works on the
  // working store. The view steps a real-time run only while it shows the working store.
  void drawFrom(ModelStore& store) {
    shown_ = &store;
    update();
  }
  ModelStore& shown() const { return *shown_; }

 signals:
  // After the first initialisation of the GL context (settings and defaults in place).
  void firstInitialised();
  // A real-time explicit run has ended (last frame, or a step that was not finite).
  void realtimeFinished();
  // A real-time explicit run has computed one more output interval.
  void realtimeStepped();
  // An animation tick moved the frame shown (i_anime).
  void frameAdvanced();

 public slots:
  // One animation tick: the next oscillation phase, playback frame or real-time frame, and a
  // repaint; nothing while nothing moves.
  void advanceGears();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void set_camera();
  void set_timer_interval();

  float aspect_ = 4.0f / 3.0f;
  float view_width_ = 0.0f;
  float view_height_ = 0.0f;
  int last_x_ = 0;
  int last_y_ = 0;
  bool run_startup_;
  bool initialised_ = false;
  ModelStore* shown_ = &model_store;

  bool fit_pending_ = false;
  Quat fit_turn_ = {1, 0, 0, 0};
  int realtime_pause_ms_ = 100;
  double speed_ = 1.0;
  QTimer* timer_;
  ContourFrame contour_;
};

}  // namespace quarzel
