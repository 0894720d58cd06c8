/*
 * Builds the main window around one GL view and turns menu, key and box input into changes of the
 * drawing state or into commands. A command can run on a worker thread: its progress and history
 * reach the window through queued signals, and the actions that use the model store are disabled
 * meanwhile. Display settings such as mode_scale and contour_type are written directly and
 * followed by a repaint, while the frame number goes into the store the view shows. The status
 * bar, the Messages pane and the History dock report what a command did.
 */
#include "app/main_window.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "analysis/explicit_state.h"
#include "app/analysis_commands.h"
#include "app/messages_pane.h"
#include "model/model_store.h"
#include "viewer/frame_setup.h"

namespace quarzel {

namespace {

// Each item of a menu has a mnemonic of its own. The Contour menu's nineteen texts have only
// eighteen letters among them, and the six stress and six strain items ten: the three strain
// shears have none.
const char* const view_texts[view_toggle_num] = {
    "&Node",        "&Shape",     "&Wire",      "&Fem",           "&Axes",       "&Part Axes",
    "&B.C.",        "&Text",      "F&orce",     "Ri&gid Element", "&Rigid Wall", "E&lement Contact",
    "Conto&ur Bar", "Part Nam&e", "&Dimension", "Fem &infomation"};

// The position in this table is the value contour_type takes, so the order must stay in step with
// the drawing code.
const char* const contour_texts[contour_num] = {
    "Disp. Ma&g.", "Dis&p. x",   "D&isp. y",    "&Disp. z",       "&Mises Stress",
    "Stress &xx",  "Stress &yy", "&Stress zz",  "S&tress xy",     "St&ress yz",
    "Str&ess xz",  "Str&ain xx", "Strai&n yy",  "Strain &zz",     "Strain xy",
    "Strain yz",   "Strain xz",  "Part &Color", "P&lastic Strain"};

// The range is set before the value because a spin box clamps to the range in force. Callers
// connect valueChanged after this returns, so the starting value runs no slot.
QDoubleSpinBox* decimal_box(double lo, double hi, double step, double value) {
  auto* box = new QDoubleSpinBox;
  box->setRange(lo, hi);
  box->setSingleStep(step);
  box->setDecimals(2);
  box->setValue(value);
  box->setFixedWidth(50);
  return box;
}

// The standard directions with their keys, after Fit View (F, Home) in View > Camera.
struct CameraAction {
  const char* text;
  ViewDirection direction;
  const char* key;
};
const CameraAction camera_actions[] = {
    {"&Front", ViewDirection::front, "1"}, {"&Back", ViewDirection::back, "2"},
    {"&Left", ViewDirection::left, "3"},   {"&Right", ViewDirection::right, "4"},
    {"&Top", ViewDirection::top, "5"},     {"B&ottom", ViewDirection::bottom, "6"},
    {"&Iso", ViewDirection::iso, "7"}};

// What each open dialog asks for, where it starts and which files it lists first.
struct FileDialog {
  const char* caption;
  const char* folder;  // relative to the working folder; "" is the working folder itself
  const char* filter;
};
const FileDialog model_dialog = {
    "Open Model File", "",
    "Model Files (*.txt);;Meshes and CAD Files (*.msh *.inp *.step *.stp *.igs *.iges *.brep);;"
    "All Files (*)"};
const FileDialog result_dialog = {"Open Result File", "log",
                                  "Result Files (result_*);;All Files (*)"};
const FileDialog disp_dialog = {"Open Disp. File", "log",
                                "Displacement History Files (disp_*);;All Files (*)"};

// Starts in the dialog's folder, or in the working folder when that does not exist.
QString ask_file_name(QWidget* parent, const FileDialog& d) {
  const QString start = QDir::current().absoluteFilePath(d.folder);
  // A cancelled dialog gives an empty name.
  return QFileDialog::getOpenFileName(parent, d.caption,
                                      QDir(start).exists() ? start : QDir::currentPath(), d.filter);
}

// Frames and modes count from 1. The upper bound is fixed and knows nothing of the model, so the
// slots pass the value through clamp_anime_frame.
QSpinBox* integer_box() {
  auto* box = new QSpinBox;
  box->setRange(1, 9999);
  box->setSingleStep(1);
  box->setValue(1);
  box->setFixedWidth(50);
  return box;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent, const QString& startup_model)
    : QMainWindow(parent), startup_model_(startup_model), log_(new SessionLog(this)) {
  log_->start();
  gl_widget_ = new GLWidget;
  scroll_area_ = new QScrollArea;
  scroll_area_->setWidget(gl_widget_);
  scroll_area_->setWidgetResizable(true);
  scroll_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_area_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  scroll_area_->setMinimumSize(50, 50);
  gl_widget_->setMinimumSize(50, 50);

  auto* central = new QWidget;
  auto* grid = new QGridLayout(central);
  grid->addWidget(scroll_area_, 0, 0);
  control_strip_ = create_control_strip();
  grid->addWidget(control_strip_, 1, 0);
  setCentralWidget(central);

  // The order matters from here on: the menus take the actions, both docks add their toggle items
  // to view_menu_, and the status bar connects its button to messages_dock_.
  create_actions();
  create_menus();
  toolbar_ = new ViewToolBar(gl_widget_, this);
  addToolBar(toolbar_);
  create_messages_dock();
  create_history_dock();
  create_status_bar();
  // The mode keys R and T reach the window also while a spin box has the keyboard.
  for (QAbstractSpinBox* box : control_strip_->findChildren<QAbstractSpinBox*>())
    box->installEventFilter(this);
  gl_widget_->setFocus();
  // Queued, so that the load starts from the event loop, after the code that emitted the signal
  // has returned.
  connect(gl_widget_, &GLWidget::firstInitialised, this, &MainWindow::loadStartupModel,
          Qt::QueuedConnection);
  connect(gl_widget_, &GLWidget::realtimeFinished, this, &MainWindow::finish_realtime);
  connect(gl_widget_, &GLWidget::frameAdvanced, this, &MainWindow::follow_frame);
  connect(toolbar_, &ViewToolBar::dragModeChanged, this, &MainWindow::show_drag_mode);
  // The label is still empty here and gets its first text; later changes arrive through the
  // connection above.
  show_drag_mode(rotate_mode == 1);
  // Needs the actions, the Analysis menu, the strip and the toolbar to exist, since it sets the
  // state of them all.
  set_commands_enabled(true);
  setWindowTitle(window_title);
  resize(800, 600);
}

// A window closed during a command asks it to stop and then blocks until the thread has ended,
// because the thread uses members of this window. How long that takes depends on how soon the
// command looks at the cancel flag.
MainWindow::~MainWindow() {
  if (!worker_) return;
  cancel_requested_ = true;
  worker_->wait();
  delete worker_;
  // Read after wait(), when the worker can no longer change it. The argument below is true only
  // for an analysis that did not succeed.
  const bool ok = command_ok_;
  take_store_back(command_kind_ == CommandKind::analysis && !ok);
}

QWidget* MainWindow::create_control_strip() {
  auto* strip = new QWidget;
  strip->setFixedHeight(90);
  auto* row = new QHBoxLayout(strip);

  anime_box_ = integer_box();
  // The box is kept as a member because show_anime_frame sets it later. The other boxes are local:
  // their layouts hand them to the panels, which delete them with the strip.
  connect(anime_box_, &QSpinBox::valueChanged, this, &MainWindow::i_anime_Changed);
  row->addWidget(new QLabel("Anime Frame:"));
  row->addWidget(anime_box_);

  auto* trans_box = decimal_box(0.01, 1.0, 0.01, 1.0);
  connect(trans_box, &QDoubleSpinBox::valueChanged, this, &MainWindow::slotsTransChanged);
  row->addWidget(new QLabel("Model Trans.:"));
  row->addWidget(trans_box);

  auto* mode_panel = new QWidget;
  mode_panel->setFixedSize(180, 60);
  auto* mode_grid = new QGridLayout(mode_panel);
  auto* mode_box = integer_box();
  connect(mode_box, &QSpinBox::valueChanged, this, &MainWindow::slotsModeNumberChanged);
  // Up to a million times the displacement, so that a stiff structure's static deformation
  // can be seen; steps follow the value's decade.
  auto* scale_box = decimal_box(0.1, 1e6, 0.1, 1.0);
  scale_box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
  // Replaces the width of 50 from decimal_box, as 1000000.00 takes ten characters.
  scale_box->setFixedWidth(80);
  connect(scale_box, &QDoubleSpinBox::valueChanged, this, &MainWindow::slotsModeScaleChanged);
  mode_grid->addWidget(new QLabel("Mode No.:"), 0, 0);
  mode_grid->addWidget(mode_box, 0, 1);
  mode_grid->addWidget(new QLabel("Mode Scale:"), 1, 0);
  mode_grid->addWidget(scale_box, 1, 1);
  row->addWidget(mode_panel);

  auto* light_panel = new QWidget;
  light_panel->setFixedSize(100, 90);
  auto* light_grid = new QGridLayout(light_panel);
  const char* light_labels[3] = {"LightX", "LightY", "LightZ"};
  // Matched with light_labels by index, so both arrays must keep the order x, y, z.
  void (MainWindow::*light_slots[3])(double) = {&MainWindow::slotsMainLightPosXChanged,
                                                &MainWindow::slotsMainLightPosYChanged,
                                                &MainWindow::slotsMainLightPosZChanged};
  for (int i = 0; i < 3; i++) {
    // The range holds the start value within -10 to 10: a max_length of 25 shows as 10.
    auto* box = decimal_box(-10.0, 10.0, 0.01, max_length);
    connect(box, &QDoubleSpinBox::valueChanged, this, light_slots[i]);
    light_grid->addWidget(new QLabel(light_labels[i]), i, 0);
    light_grid->addWidget(box, i, 1);
  }
  row->addWidget(light_panel);
  row->addStretch();
  return strip;
}

void MainWindow::create_actions() {
  open_model_action_ = new QAction("&Open Model File", this);
  open_model_action_->setShortcut(QKeySequence::Open);
  connect(open_model_action_, &QAction::triggered, this, &MainWindow::showInputFileDialog);
  update_model_action_ = new QAction("&Update Model", this);
  connect(update_model_action_, &QAction::triggered, this, &MainWindow::updateModel);
  open_result_action_ = new QAction("Open &Result File", this);
  connect(open_result_action_, &QAction::triggered, this, &MainWindow::showResultFileDialog);
  open_disp_action_ = new QAction("Open &Disp. File", this);
  connect(open_disp_action_, &QAction::triggered, this, &MainWindow::showDispFileDialog);
  exit_action_ = new QAction("E&xit", this);
  exit_action_->setShortcuts(QKeySequence::Quit);
  connect(exit_action_, &QAction::triggered, this, &QWidget::close);

  for (int i = 0; i < view_toggle_num; i++) {
    view_actions_[i] = new QAction(view_texts[i], this);
    view_actions_[i]->setCheckable(true);
    // The check marks start from the toggles' present values; from then on slotsViewMenu copies
    // the other way, from the marks to the toggles.
    view_actions_[i]->setChecked(*view_toggle(i) == 1);
    connect(view_actions_[i], &QAction::triggered, this, &MainWindow::slotsViewMenu);
  }

  for (const AnalysisCommand& a : analysis_commands()) {
    if (!a.menu_text) continue;
    QAction* action = new QAction(a.menu_text, this);
    // Commands without a menu text are skipped, so i counts the actions made and not the entries
    // of analysis_commands().
    const int i = static_cast<int>(analysis_actions_.size());
    // The lambda keeps a reference to the command beyond this loop, so the entries of
    // analysis_commands() must live as long as the action.
    connect(action, &QAction::triggered, this, [this, &a, i] {
      last_analysis_ = i;
      run_analysis(a);
    });
    analysis_actions_.push_back(action);
  }
  repeat_analysis_action_ = new QAction("Run Last &Analysis", this);
  repeat_analysis_action_->setShortcut(QKeySequence(Qt::Key_F5));
  connect(repeat_analysis_action_, &QAction::triggered, this, [this] {
    if (last_analysis_ >= 0) {
      // Goes through the menu's own action, so a repeated run takes the same path as a chosen one.
      analysis_actions_[last_analysis_]->trigger();
      return;
    }
    status_state_->setText("no analysis run yet");
    status_message_->setText("choose one from the Analysis menu first");
  });
  // Esc stops the running analysis wherever the keyboard focus is.
  cancel_action_ = new QAction("Cancel", this);
  cancel_action_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancel_action_->setShortcutContext(Qt::WindowShortcut);
  connect(cancel_action_, &QAction::triggered, this, &MainWindow::cancelCommand);
  // A shortcut works only for an action that belongs to a widget, and this one is in no menu.
  addAction(cancel_action_);

  start_animation_action_ = new QAction("&Start Animation", this);
  connect(start_animation_action_, &QAction::triggered, this, &MainWindow::start_animation);
  export_vtk_action_ = new QAction("Export &VTK...", this);
  connect(export_vtk_action_, &QAction::triggered, this, &MainWindow::showVtkExportDialog);

  for (int i = 0; i < contour_num; i++) {
    contour_actions_[i] = new QAction(contour_texts[i], this);
    contour_actions_[i]->setCheckable(true);
    // A contour_type of -1 matches no item and leaves them all unchecked.
    contour_actions_[i]->setChecked(i == contour_type);
    connect(contour_actions_[i], &QAction::triggered, this, &MainWindow::slotsContourMenu);
  }
}

void MainWindow::create_menus() {
  model_menu_ = menuBar()->addMenu("&Model");
  model_menu_->addAction(open_model_action_);
  model_menu_->addAction(update_model_action_);
  model_menu_->addAction(open_result_action_);
  model_menu_->addAction(open_disp_action_);
  model_menu_->addAction(exit_action_);
  view_menu_ = menuBar()->addMenu("&View");
  for (QAction* a : view_actions_) view_menu_->addAction(a);
  add_camera_actions();
  analysis_menu_ = menuBar()->addMenu("&Analysis");
  for (QAction* a : analysis_actions_) analysis_menu_->addAction(a);
  analysis_menu_->addSeparator();
  analysis_menu_->addAction(repeat_analysis_action_);
  result_menu_ = menuBar()->addMenu("&Result");
  result_menu_->addAction(start_animation_action_);
  // Not kept as a member, so set_commands_enabled does not reach it and it stays enabled while a
  // command runs.
  QAction* save_image = result_menu_->addAction("Save &Image...");
  save_image->setShortcut(QKeySequence::Save);
  connect(save_image, &QAction::triggered, this, &MainWindow::showSaveImageDialog);
  result_menu_->addAction(export_vtk_action_);
  contour_menu_ = menuBar()->addMenu("&Contour");
  for (QAction* a : contour_actions_) contour_menu_->addAction(a);
}

void MainWindow::add_camera_actions() {
  view_menu_->addSeparator();
  QMenu* camera = view_menu_->addMenu("&Camera");
  QAction* fit = camera->addAction("Fit &View");
  fit->setShortcuts({QKeySequence(Qt::Key_F), QKeySequence(Qt::Key_Home)});
  connect(fit, &QAction::triggered, this, &MainWindow::fitView);
  for (const CameraAction& c : camera_actions) {
    QAction* a = camera->addAction(c.text);
    a->setShortcut(QKeySequence(c.key));
    const ViewDirection d = c.direction;
    // Uses the same requestFit as Fit View, which passes no turn.
    connect(a, &QAction::triggered, this,
            [this, d] { gl_widget_->requestFit(view_direction_turn(d)); });
  }
  QAction* reset = camera->addAction("R&eset View");
  connect(reset, &QAction::triggered, this, &MainWindow::resetView);
}

void MainWindow::create_messages_dock() {
  messages_dock_ = new MessagesPane(log_, this);
  addDockWidget(Qt::BottomDockWidgetArea, messages_dock_);
  // Starts hidden; show_messages opens it when a command has problems, and the count button or the
  // View menu at any time.
  messages_dock_->hide();
  messages_dock_->toggleViewAction()->setText("&Messages");
  view_menu_->addAction(messages_dock_->toggleViewAction());
}

void MainWindow::create_history_dock() {
  history_dock_ = new HistoryDock(this);
  addDockWidget(Qt::RightDockWidgetArea, history_dock_);
  history_dock_->hide();
  history_dock_->toggleViewAction()->setText("&History");
  view_menu_->addAction(history_dock_->toggleViewAction());
  // Worker thread: a copy at most every 200 ms; the finished run's whole history follows.
  progress_.history = [this](const HistoryTable& history) {
    const auto now = std::chrono::steady_clock::now();
    // A table that comes too soon is dropped before the lock and the copy, so frequent reports
    // cost the run little.
    if (now - last_history_ < std::chrono::milliseconds(200)) return;
    last_history_ = now;
    {
      // The lock covers only the copy and is released before the signal goes out. The signal
      // carries no data: the receiver fetches the newest table, so signals that pile up show the
      // latest state and not old ones.
      const std::lock_guard<std::mutex> hold(live_history_mutex_);
      live_history_ = history;
    }
    emit historyReported();
  };
  connect(
      this, &MainWindow::historyReported, this,
      [this] {
        HistoryTable copy;
        {
          // Copied out under the lock and shown after it, so that a slow redraw does not hold up
          // the worker.
          const std::lock_guard<std::mutex> hold(live_history_mutex_);
          copy = live_history_;
        }
        history_dock_->setTable(copy);
      },
      Qt::QueuedConnection);
  // A real-time run hands its table straight from explicit_state, without the shared copy used for
  // the worker.
  connect(gl_widget_, &GLWidget::realtimeStepped, this,
          [this] { history_dock_->setTable(explicit_state.history.table); });
  connect(gl_widget_, &GLWidget::realtimeFinished, this,
          [this] { history_dock_->setTable(run_history); });
}

void MainWindow::create_status_bar() {
  progress_bar_ = new QProgressBar;
  // The bar counts in thousandths, so a fraction of 0.25 stands at 250.
  progress_bar_->setRange(0, 1000);
  progress_bar_->setMaximumWidth(160);
  progress_bar_->hide();
  cancel_button_ = new QPushButton("Cancel");
  cancel_button_->setObjectName("cancel");
  cancel_button_->hide();
  connect(cancel_button_, &QPushButton::clicked, this, &MainWindow::cancelCommand);
  elapsed_timer_ = new QTimer(this);
  connect(elapsed_timer_, &QTimer::timeout, this, [this] {
    const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1);
    const QString phase = progress_phase_.isEmpty() ? QString() : ": " + progress_phase_;
    // After a cancel request the timer leaves the label alone, so that it does not overwrite a
    // text set since then.
    if (!cancel_requested_)
      status_state_->setText("running " + command_name_ + phase + " (" + seconds + " s)");
  });
  // The command calls report and cancelled from its own thread, so neither may touch a widget:
  // report passes the values on, and cancelled only reads the flag.
  progress_.report = [this](const char* phase, double fraction) {
    report_from_worker(phase, fraction);
  };
  progress_.cancelled = [this] { return cancel_requested_.load(); };
  // The queued connection moves the update into the window's thread, where widgets may be changed.
  connect(this, &MainWindow::progressReported, this, &MainWindow::showProgress,
          Qt::QueuedConnection);
  status_model_ = new QLabel("no model");
  status_state_ = new QLabel("start");
  status_message_ = new QLabel;
  message_count_ = new QToolButton;
  message_count_->setAutoRaise(true);
  connect(message_count_, &QToolButton::clicked, messages_dock_, &QWidget::show);
  connect(log_, &SessionLog::linesAdded, this, &MainWindow::show_problem_count);
  show_problem_count();
  statusBar()->addWidget(status_model_);
  statusBar()->addWidget(status_state_);
  // The stretch of 1 gives the message the spare width, while the two labels before it take what
  // they need.
  statusBar()->addWidget(status_message_, 1);
  statusBar()->addPermanentWidget(progress_bar_);
  statusBar()->addPermanentWidget(cancel_button_);
  statusBar()->addPermanentWidget(message_count_);
  drag_mode_ = new QLabel;
  statusBar()->addPermanentWidget(drag_mode_);
}

// The session's errors and warnings so far, on the button that opens the Messages pane.
void MainWindow::show_problem_count() {
  const long long errors = log_->count(LogLevel::error);
  const long long warnings = log_->count(LogLevel::warning);
  // Each arg fills the lowest marker still left, so the calls must keep this order; counts of 1
  // and 0 give "1 error, 0 warnings".
  message_count_->setText(QString("%1 error%2, %3 warning%4")
                              .arg(errors)
                              .arg(errors == 1 ? "" : "s")
                              .arg(warnings)
                              .arg(warnings == 1 ? "" : "s"));
}

// The problems of the command that just ended: kept for the failure dialog, the first error
// (or else the first warning) in the status bar, and the Messages pane opened when there are
// any.
void MainWindow::show_messages(const std::vector<LogLine>& problems) {
  messages_.clear();
  QString first_error, first_warning;
  for (const LogLine& l : problems) {
    const QString text = QString::fromLocal8Bit(l.text.c_str());
    messages_ << text;
    // Whatever is not an error is taken as a warning here, so the caller must leave plain
    // information out of the list.
    QString& first = l.level == LogLevel::error ? first_error : first_warning;
    if (first.isEmpty()) first = text;
  }
  status_message_->setText(first_error.isEmpty() ? first_warning : first_error);
  // The lines above run for a command without problems too, which clears the texts of the one
  // before.
  if (problems.empty()) return;
  const long long first = problems.front().number;
  // A few lines high, once the dock is in the layout; the view keeps the rest.
  if (!messages_dock_->isVisible()) {
    messages_dock_->show();
    resizeDocks({messages_dock_}, {110}, Qt::Vertical);
  }
  // Put off until the event loop runs again, so that the dock just shown has its size before the
  // view scrolls. The line is named by its log number, which stays valid when rows change.
  QTimer::singleShot(0, this, [this, first] { messages_dock_->showLine(first); });
}

void MainWindow::show_failure(const QString& title, const QString& what, const QString& last_line) {
  if (failure_dialog_) failure_dialog_->close();
  QString text = what;
  // The command's own problems are the detail, and last_line stands in only when there are none;
  // show_messages therefore has to run first.
  const QStringList detail = messages_.isEmpty() ? QStringList{last_line} : messages_;
  if (!detail.join("").isEmpty()) text += "\n\n" + detail.join('\n');
  failure_dialog_ = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
  failure_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(failure_dialog_, &QObject::destroyed, this, [this] { failure_dialog_ = nullptr; });
  failure_dialog_->setModal(false);
  failure_dialog_->show();
}

// Also works out the Analysis menu afresh from part_num and result_file_shown_, so it has to run
// again after either changes, even if the commands were enabled already.
void MainWindow::set_commands_enabled(bool enabled) {
  // Everything that reads or writes the model store waits for the command.
  for (QAction* a : {open_model_action_, update_model_action_, open_result_action_,
                     open_disp_action_, start_animation_action_, export_vtk_action_})
    a->setEnabled(enabled);
  for (QAction* a : analysis_actions_) a->setEnabled(enabled);
  repeat_analysis_action_->setEnabled(enabled);
  // There is nothing to analyse before a model with parts is loaded.
  analysis_menu_->setEnabled(enabled && part_num > 0 && result_file_shown_.isEmpty());
  control_strip_->setEnabled(enabled);
  toolbar_->showPlaying();
}

// Puts the reason in the status bar when it returns false, so a caller only has to leave. The
// result file is tested first because its message applies whatever part_num is.
bool MainWindow::model_loaded() {
  if (!result_file_shown_.isEmpty()) {
    status_state_->setText("no model loaded");
    status_message_->setText("the view shows a result file: open or update a model to analyse it");
    return false;
  }
  if (part_num > 0) return true;
  status_state_->setText("no model loaded");
  status_message_->setText("open a model file first (Model > Open Model File, Ctrl+O)");
  return false;
}

void MainWindow::show_drag_mode(bool rotate) {
  drag_mode_->setText(rotate ? "left drag: rotate (T: pan)" : "left drag: pan (R: rotate)");
}

// During a real-time run the status bar follows its frames; the Anime Frame box follows every
// frame shown.
void MainWindow::follow_frame() {
  show_anime_frame();
  toolbar_->showPlaying();
  // Playback of finished results comes this way too; only a real-time run moves the progress bar
  // and the state text.
  if (!realtime_running_) return;
  // At least 1, so that a mode_num of 0 does not divide by zero. The frame is held to this number
  // as well: 50 of 200 frames gives 250, and a step beyond the last stays at 1000.
  const int frames = std::max(mode_num, 1);
  progress_bar_->setValue(static_cast<int>(1000.0 * std::min(ti_current, frames) / frames));
  status_state_->setText(QString("running %1: frame %2 of %3 (%4 s)")
                             .arg(command_name_)
                             .arg(i_anime)
                             .arg(frames)
                             .arg(clock_.elapsed() / 1000.0, 0, 'f', 1));
}

void MainWindow::showInputFileDialog() {
  const QString name = ask_file_name(this, model_dialog);
  ImportOptions options;
  options.file = name.toLocal8Bit().constData();
  // An empty name from a cancelled dialog has no extension to import and goes on to openModelFile.
  // For a mesh or CAD file, refusing the options ends the matter with the present model kept.
  if (!is_import_file(options.file)) {
    openModelFile(name);
  } else if (ask_import_options(options)) {
    importFile(options);
  }
}

void MainWindow::showResultFileDialog() {
  openResultFile(ask_file_name(this, result_dialog));
}

void MainWindow::showDispFileDialog() {
  openDispFile(ask_file_name(this, disp_dialog));
}

void MainWindow::showVtkExportDialog() {
  exportVtk(QFileDialog::getExistingDirectory(this, "Export VTK", QDir::currentPath()));
}

void MainWindow::slotsViewMenu() {
  // Copies all the marks and not just the one clicked, so the slot need not know which action sent
  // the signal.
  for (int i = 0; i < view_toggle_num; i++) {
    const bool checked = view_actions_[i]->isChecked();
    *view_toggle(i) = checked ? 1 : 0;
    if (checked && i < 2) std::printf("View Menu [%d] is Checked\n", i);
  }
  gl_widget_->update();
}

void MainWindow::slotsContourMenu() {
  // Qt has already flipped the clicked item when this runs. With type 2 shown and item 5 clicked,
  // both are checked and the search, which skips 2, finds 5. With item 2 clicked again nothing
  // else is checked, so the selection stays -1 and the contour is off.
  int selection = -1;
  for (int i = 0; i < contour_num; i++)
    if (i != contour_type && contour_actions_[i]->isChecked()) selection = i;
  // setChecked does not emit triggered, so clearing the old mark does not call this slot again.
  for (int i = 0; i < contour_num; i++)
    if (i != selection) contour_actions_[i]->setChecked(false);
  contour_type = selection;
  gl_widget_->update();
}

void MainWindow::fitView() {
  gl_widget_->requestFit();
}

void MainWindow::resetView() {
  gl_widget_->resetView();
}

void MainWindow::showSaveImageDialog() {
  const QString name =
      QFileDialog::getSaveFileName(this, "Save image", QDir::currentPath(), "PNG Images (*.png)");
  if (!name.isEmpty()) saveImage(name);
}

// Playback and the frame shown belong to the store the view draws.
void MainWindow::start_animation() {
  start_animation_command(gl_widget_->shown());
  gl_widget_->update();
}

void MainWindow::i_anime_Changed(int value) {
  ModelStore& shown = gl_widget_->shown();
  // The box allows up to 9999 whatever the store holds; the number is clamped here and the box
  // itself is not corrected.
  shown.i_anime = clamp_anime_frame(shown, value);
  gl_widget_->update();
}

void MainWindow::slotsModeNumberChanged(int value) {
  ModelStore& shown = gl_widget_->shown();
  // Mode number and animation frame share i_anime, so the box changed last decides what is shown.
  shown.i_anime = clamp_anime_frame(shown, value);
  gl_widget_->update();
}

void MainWindow::slotsModeScaleChanged(double value) {
  mode_scale = static_cast<float>(value);
  gl_widget_->update();
}

void MainWindow::slotsTransChanged(double value) {
  model_trans = static_cast<float>(value);
  gl_widget_->update();
}

void MainWindow::slotsMainLightPosXChanged(double value) {
  // Each axis has a slot of its own because valueChanged carries the value but not which box sent
  // it.
  light_pos[0] = static_cast<float>(value);
  gl_widget_->update();
}

void MainWindow::slotsMainLightPosYChanged(double value) {
  light_pos[1] = static_cast<float>(value);
  gl_widget_->update();
}

void MainWindow::slotsMainLightPosZChanged(double value) {
  light_pos[2] = static_cast<float>(value);
  gl_widget_->update();
}

// The Anime Frame box shows the frame on display, without moving it again.
void MainWindow::show_anime_frame() {
  // Without the blocker, setValue would emit valueChanged, and i_anime_Changed would write the
  // frame again and ask for another repaint. It lasts until the function returns.
  const QSignalBlocker quiet(anime_box_);
  anime_box_->setValue(gl_widget_->shown().i_anime);
  toolbar_->showPlaying();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  std::printf("keyPressEvent:\n");
  // The mode is changed through the toolbar, whose dragModeChanged signal then brings the label in
  // the status bar up to date.
  if (event->key() == Qt::Key_T) {
    toolbar_->setRotate(false);
    std::printf("   t\n");
  } else if (event->key() == Qt::Key_R) {
    toolbar_->setRotate(true);
    std::printf("   r\n");
  }
}

// R and T, which no spin box takes, switch the drag mode from a spin box too.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, but with Ctrl, Shift or Alt held the key goes on to the box as
    // usual.
    if ((key->key() == Qt::Key_R || key->key() == Qt::Key_T) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      keyPressEvent(key);
      // True ends the event here, so the spin box never sees the letter.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace quarzel
