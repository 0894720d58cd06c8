/*
 * Builds the drag and playback controls and keeps them in step with state held outside the bar:
 * the mode flags and the model store being drawn. A click changes that state, then setRotate or
 * showPlaying brings the buttons in line with it. The store is fetched through view_->shown() at
 * each use, because the window switches the view to another store while a command runs.
 */
#include "app/view_toolbar.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>

#include "model/model_store.h"
#include "viewer/frame_setup.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

const double speeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};

}  // namespace

ViewToolBar::ViewToolBar(GLWidget* view, QWidget* parent) : QToolBar("View", parent), view_(view) {
  setObjectName("view_toolbar");
  setMovable(false);
  rotate_action_ = addAction("Rotate (R)");
  rotate_action_->setCheckable(true);
  rotate_action_->setToolTip("Left drag turns the model (R); unchecked it pans (T)");
  connect(rotate_action_, &QAction::toggled, this, &ViewToolBar::setRotate);
  addSeparator();
  play_action_ = addAction(style()->standardIcon(QStyle::SP_MediaPlay), "Play");
  connect(play_action_, &QAction::triggered, this, &ViewToolBar::play_or_pause);
  loop_action_ = addAction("Loop");
  loop_action_->setCheckable(true);
  loop_action_->setToolTip("Play the stored steps again from the first after the last");
  connect(loop_action_, &QAction::toggled, this, [](bool on) { playback_loop = on ? 1 : 0; });
  addWidget(new QLabel(" Speed: "));
  speed_box_ = new QComboBox;
  for (double s : speeds) speed_box_->addItem(QString("%1x").arg(s), s);
  // Index 2 is 1.0x; it is selected before the connect, so building the bar does not call
  // setPlaybackSpeed.
  speed_box_->setCurrentIndex(2);
  connect(speed_box_, &QComboBox::currentIndexChanged, this,
          [this](int i) { view_->setPlaybackSpeed(speed_box_->itemData(i).toDouble()); });
  addWidget(speed_box_);
  setRotate(rotate_mode == 1);
  showPlaying();
}

void ViewToolBar::setRotate(bool rotate) {
  rotate_mode = rotate ? 1 : 0;
  translate_mode = rotate ? 0 : 1;
  {
    // A changed check mark would emit toggled, which re-enters setRotate and would emit
    // dragModeChanged twice.
    const QSignalBlocker quiet(rotate_action_);
    rotate_action_->setChecked(rotate);
  }
  emit dragModeChanged(rotate);
}

// Eigen results oscillate until paused; a stored history plays from where it stands, or from
// its first step when it stands on the last. Both belong to the store the view draws.
void ViewToolBar::play_or_pause() {
  ModelStore& m = view_->shown();
  if (m.ana_type == AnalysisType::eigen) {
    oscillation_on = oscillation_on ? 0 : 1;
  } else if (m.animation_on) {
    m.animation_on = 0;
  } else if (is_history(m.ana_type)) {
    // Steps count from 1: with mode_num 10, a stop at 10 restarts at 1, while 4 resumes at 4.
    if (m.i_anime >= m.mode_num) m.i_anime = 1;
    m.animation_on = 1;
  }
  view_->update();
  showPlaying();
}

void ViewToolBar::showPlaying() {
  const ModelStore& m = view_->shown();
  const bool playing =
      view_->animating() || (m.ana_type == AnalysisType::eigen && result_shown && oscillation_on);
  play_action_->setIcon(
      style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  play_action_->setToolTip(playing ? "Pause the animation" : "Play the animation");
  // A real-time run is stepped by the view itself, so the button is disabled while realtime_mode
  // is nonzero.
  play_action_->setEnabled(result_shown && m.realtime_mode == 0 &&
                           (m.ana_type == AnalysisType::eigen || is_history(m.ana_type)));
}

}  // namespace quarzel
