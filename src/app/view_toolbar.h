// The window's tool bar: what a left drag does (turn the model or pan it; keys R and T), and
// the animation controls (play or pause the oscillation or playback, loop it, its speed).
#pragma once

#include <QAction>
#include <QComboBox>
#include <QToolBar>

#include "viewer/gl_widget.h"

namespace quarzel {

class ViewToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit ViewToolBar(GLWidget* view, QWidget* parent = nullptr);

  // Left drag turns the model (true) or pans it (false), as keys R and T set it.
  void setRotate(bool rotate);
  bool rotates() const { return rotate_action_->isChecked(); }

  // The play button shows whether the picture moves; the window calls this after every change.
  void showPlaying();
  QAction* playAction() const { return play_action_; }
  QAction* loopAction() const { return loop_action_; }
  QComboBox* speedBox() const { return speed_box_; }

 signals:
  void dragModeChanged(bool rotate);

 private:
  void play_or_pause();

  GLWidget* view_;
  QAction* rotate_action_;
  QAction* play_action_;
  QAction* loop_action_;
  QComboBox* speed_box_;
};

}  // namespace quarzel
