#include "app/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/analysis_commands.h"
#include "app/console_tee.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/text_field.h"
#include "results/disp_file.h"
#include "results/result_file.h"
#include "results/vtk_export.h"
#include "viewer/frame_setup.h"
#include "viewer/png_file.h"
#include "viewer/realtime_step.h"

namespace quarzel {

namespace {

const char* const view_texts[view_toggle_num] = {
    "&Node",        "&Shape",     "&Wire",      "&Fem",           "&Axes",       "&Part Axes",
    "&B.C.",        "&Text",      "&Force",     "&Rigid Element", "&Rigid Wall", "&Element Contact",
    "&Contour Bar", "&Part Name", "&Dimension", "&Fem infomation"};

const char* const contour_texts[contour_num] = {
    "&Disp. Mag.", "&Disp. x",   "&Disp. y",   "&Disp. z",   "&Mises Stress", "&Stress xx",
    "&Stress yy",  "&Stress zz", "&Stress xy", "&Stress yz", "&Stress xz",    "&Strain xx",
    "&Strain yy",  "&Strain zz", "&Strain xy", "&Strain yz", "&Strain xz",    "&Part Color"};

// The chosen name in the local 8-bit encoding, echoed and copied into a path buffer. A name
// that does not fit is refused rather than cut to the name of another file.
bool take_file_name(const QString& name, text256& target) {
  const QByteArray local = name.toLocal8Bit();
  std::printf("filename=%s\n", local.constData());
  if (local.size() >= static_cast<int>(sizeof(text256))) {
    std::printf("file name too long (%d characters, at most %d): not opened\n",
                static_cast<int>(local.size()), static_cast<int>(sizeof(text256)) - 1);
    return false;
  }
  copy_text(target, local.constData(), "file name");
  return true;
}

QDoubleSpinBox* decimal_box(double lo, double hi, double step, double value) {
  auto* box = new QDoubleSpinBox;
  box->setRange(lo, hi);
  box->setSingleStep(step);
  box->setDecimals(2);
  box->setValue(value);
  box->setFixedWidth(50);
  return box;
}

// The standard directions with their keys, after Fit View (F, Home) in the View menu.
struct CameraAction {
  const char* text;
  ViewDirection direction;
  const char* key;
};
const CameraAction camera_actions[] = {
    {"Fro&nt", ViewDirection::front, "1"}, {"Bac&k", ViewDirection::back, "2"},
    {"&Left", ViewDirection::left, "3"},   {"R&ight", ViewDirection::right, "4"},
    {"T&op", ViewDirection::top, "5"},     {"Botto&m", ViewDirection::bottom, "6"},
    {"&Iso", ViewDirection::iso, "7"}};

const char* const window_title = "QUARZEL - 3D solid finite element analysis";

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
    : QMainWindow(parent), startup_model_(startup_model) {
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

  create_actions();
  create_menus();
  create_messages_dock();
  create_status_bar();
  gl_widget_->setFocus();
  connect(gl_widget_, &GLWidget::firstInitialised, this, &MainWindow::loadStartupModel,
          Qt::QueuedConnection);
  connect(gl_widget_, &GLWidget::realtimeFinished, this, [this] {
    set_commands_enabled(true);
    control_strip_->setEnabled(true);
  });
  connect(gl_widget_, &GLWidget::frameAdvanced, this, &MainWindow::show_anime_frame);
  setWindowTitle(window_title);
  resize(800, 600);
}

MainWindow::~MainWindow() {
  if (!worker_) return;
  cancel_requested_ = true;
  worker_->wait();
  delete worker_;
  tee_.end();
  take_store_back(command_kind_ == CommandKind::analysis && !command_ok_);
}

bool MainWindow::busy() const {
  return worker_ != nullptr || realtime_run_going_on();
}

void MainWindow::take_store_back(bool discard_run) {
  hand_store_to_this_thread();
  if (discard_run) model_store = std::move(before_);
  before_ = ModelStore();
  gl_widget_->drawFrom(model_store);
}

QWidget* MainWindow::create_control_strip() {
  auto* strip = new QWidget;
  strip->setFixedHeight(90);
  auto* row = new QHBoxLayout(strip);

  anime_box_ = integer_box();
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
  void (MainWindow::*light_slots[3])(double) = {&MainWindow::slotsMainLightPosXChanged,
                                                &MainWindow::slotsMainLightPosYChanged,
                                                &MainWindow::slotsMainLightPosZChanged};
  for (int i = 0; i < 3; i++) {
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
  connect(open_model_action_, &QAction::triggered, this, &MainWindow::showInputFileDialog);
  update_model_action_ = new QAction("&Update Model", this);
  connect(update_model_action_, &QAction::triggered, this, &MainWindow::updateModel);
  open_result_action_ = new QAction("&Open Result File", this);
  connect(open_result_action_, &QAction::triggered, this, &MainWindow::showResultFileDialog);
  open_disp_action_ = new QAction("&Open Disp. File", this);
  connect(open_disp_action_, &QAction::triggered, this, &MainWindow::showDispFileDialog);
  exit_action_ = new QAction("E&xit", this);
  exit_action_->setShortcuts(QKeySequence::Quit);
  connect(exit_action_, &QAction::triggered, this, &QWidget::close);

  for (int i = 0; i < view_toggle_num; i++) {
    view_actions_[i] = new QAction(view_texts[i], this);
    view_actions_[i]->setCheckable(true);
    view_actions_[i]->setChecked(*view_toggle(i) == 1);
    connect(view_actions_[i], &QAction::triggered, this, &MainWindow::slotsViewMenu);
  }

  const char* analysis_texts[6] = {"&Static",   "&Eigen(Subspace)",     "&Eigen(Lanczos)",
                                   "&Explicit", "&Explicit(Real Time)", "&Nonlinear Static"};
  void (MainWindow::*analysis_slots[6])() = {
      &MainWindow::slotsExecStatic,       &MainWindow::slotsExecEigenSubspace,
      &MainWindow::slotsExecEigenLanczos, &MainWindow::slotsExecExplicit,
      &MainWindow::slotsExecExplicitStep, &MainWindow::slotsExecNonlinearStatic};
  for (int i = 0; i < 6; i++) {
    analysis_actions_[i] = new QAction(analysis_texts[i], this);
    connect(analysis_actions_[i], &QAction::triggered, this, analysis_slots[i]);
  }

  start_animation_action_ = new QAction("&Start Animation", this);
  connect(start_animation_action_, &QAction::triggered, this, &MainWindow::start_animation);
  export_vtk_action_ = new QAction("Export &VTK...", this);
  connect(export_vtk_action_, &QAction::triggered, this, &MainWindow::showVtkExportDialog);

  for (int i = 0; i < contour_num; i++) {
    contour_actions_[i] = new QAction(contour_texts[i], this);
    contour_actions_[i]->setCheckable(true);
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
  result_menu_ = menuBar()->addMenu("&Result");
  result_menu_->addAction(start_animation_action_);
  QAction* save_image = result_menu_->addAction("Save &Image...");
  connect(save_image, &QAction::triggered, this, &MainWindow::showSaveImageDialog);
  result_menu_->addAction(export_vtk_action_);
  contour_menu_ = menuBar()->addMenu("&Contour");
  for (QAction* a : contour_actions_) contour_menu_->addAction(a);
}

void MainWindow::add_camera_actions() {
  view_menu_->addSeparator();
  QAction* fit = view_menu_->addAction("&Fit View");
  fit->setShortcuts({QKeySequence(Qt::Key_F), QKeySequence(Qt::Key_Home)});
  connect(fit, &QAction::triggered, this, &MainWindow::fitView);
  for (const CameraAction& c : camera_actions) {
    QAction* a = view_menu_->addAction(c.text);
    a->setShortcut(QKeySequence(c.key));
    const ViewDirection d = c.direction;
    connect(a, &QAction::triggered, this,
            [this, d] { gl_widget_->requestFit(view_direction_turn(d)); });
  }
  QAction* reset = view_menu_->addAction("&Reset View");
  connect(reset, &QAction::triggered, this, &MainWindow::resetView);
}

void MainWindow::create_messages_dock() {
  messages_dock_ = new QDockWidget("Messages", this);
  messages_dock_->setObjectName("messages");
  messages_view_ = new QPlainTextEdit;
  messages_view_->setReadOnly(true);
  messages_view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  messages_dock_->setWidget(messages_view_);
  addDockWidget(Qt::BottomDockWidgetArea, messages_dock_);
  messages_dock_->hide();
  view_menu_->addAction(messages_dock_->toggleViewAction());
}

void MainWindow::create_status_bar() {
  progress_bar_ = new QProgressBar;
  progress_bar_->setRange(0, 1000);
  progress_bar_->setMaximumWidth(160);
  progress_bar_->hide();
  cancel_button_ = new QPushButton("Cancel");
  cancel_button_->hide();
  connect(cancel_button_, &QPushButton::clicked, this, &MainWindow::cancelCommand);
  elapsed_timer_ = new QTimer(this);
  connect(elapsed_timer_, &QTimer::timeout, this, [this] {
    const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1);
    const QString phase = progress_phase_.isEmpty() ? QString() : ": " + progress_phase_;
    if (!cancel_requested_)
      status_state_->setText("running " + command_name_ + phase + " (" + seconds + " s)");
  });
  progress_.report = [this](const char* phase, double fraction) {
    report_from_worker(phase, fraction);
  };
  progress_.cancelled = [this] { return cancel_requested_.load(); };
  connect(this, &MainWindow::progressReported, this, &MainWindow::showProgress,
          Qt::QueuedConnection);
  status_model_ = new QLabel("no model");
  status_state_ = new QLabel("start");
  status_message_ = new QLabel;
  message_count_ = new QToolButton;
  message_count_->setAutoRaise(true);
  message_count_->setText("0 messages");
  connect(message_count_, &QToolButton::clicked, messages_dock_, &QWidget::show);
  statusBar()->addWidget(status_model_);
  statusBar()->addWidget(status_state_);
  statusBar()->addWidget(status_message_, 1);
  statusBar()->addPermanentWidget(progress_bar_);
  statusBar()->addPermanentWidget(cancel_button_);
  statusBar()->addPermanentWidget(message_count_);
}

void MainWindow::show_messages(const QStringList& lines) {
  messages_ = lines;
  messages_view_->setPlainText(lines.join('\n'));
  message_count_->setText(
      QString("%1 message%2").arg(lines.size()).arg(lines.size() == 1 ? "" : "s"));
  status_message_->setText(lines.isEmpty() ? QString() : lines.last());
  if (lines.isEmpty() || messages_dock_->isVisible()) return;
  messages_dock_->show();
  // A few lines high, once the dock is in the layout; the view keeps the rest.
  QTimer::singleShot(0, this, [this] { resizeDocks({messages_dock_}, {110}, Qt::Vertical); });
}

void MainWindow::show_failure(const QString& name, const QStringList& problems,
                              const QString& last_line) {
  if (failure_dialog_) failure_dialog_->close();
  QString text = name + " failed.";
  const QStringList& detail = problems.isEmpty() ? QStringList{last_line} : problems;
  if (!detail.join("").isEmpty()) text += "\n\n" + detail.join('\n');
  failure_dialog_ =
      new QMessageBox(QMessageBox::Critical, "Analysis failed", text, QMessageBox::Ok, this);
  failure_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(failure_dialog_, &QObject::destroyed, this, [this] { failure_dialog_ = nullptr; });
  failure_dialog_->setModal(false);
  failure_dialog_->show();
}

void MainWindow::set_commands_enabled(bool enabled) {
  // Everything that reads or writes the model store waits for the command.
  for (QAction* a : {open_model_action_, update_model_action_, open_result_action_,
                     open_disp_action_, start_animation_action_, export_vtk_action_})
    a->setEnabled(enabled);
  for (QAction* a : analysis_actions_) a->setEnabled(enabled);
  analysis_menu_->setEnabled(enabled);
}

// Worker thread: one signal per phase change, otherwise at most one every 50 ms.
void MainWindow::report_from_worker(const char* phase, double fraction) {
  const auto now = std::chrono::steady_clock::now();
  if (phase == last_phase_ && now - last_report_ < std::chrono::milliseconds(50)) return;
  last_phase_ = phase;
  last_report_ = now;
  emit progressReported(QString::fromUtf8(phase), fraction);
}

void MainWindow::showProgress(const QString& phase, double fraction) {
  progress_phase_ = phase;
  progress_bar_->setValue(static_cast<int>(1000.0 * std::clamp(fraction, 0.0, 1.0)));
}

bool MainWindow::run_command(const QString& name, CommandKind kind, const char* task,
                             Command command) {
  if (busy()) return false;
  command_name_ = name;
  command_kind_ = kind;
  cancel_requested_ = false;
  // The worker has the working store to itself; the view draws a copy of it meanwhile, which is
  // also what a cancelled or failed analysis leaves.
  before_ = model_store;
  gl_widget_->drawFrom(before_);
  set_commands_enabled(false);
  status_state_->setText("running " + name);
  progress_phase_.clear();
  progress_bar_->setValue(0);
  progress_bar_->show();
  cancel_button_->setVisible(kind == CommandKind::analysis);
  cancel_button_->setEnabled(true);
  last_phase_.clear();
  clock_.start();
  elapsed_timer_->start(100);
  tee_.begin();
  worker_ = QThread::create([this, command, task] {
    hand_store_to_this_thread();
    command_ok_ = run_memory_guarded(task, [&] { return command(&progress_); });
  });
  connect(worker_, &QThread::finished, this, &MainWindow::finishCommand, Qt::QueuedConnection);
  worker_->start();
  return true;
}

void MainWindow::finishCommand() {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  elapsed_timer_->stop();
  const ConsoleLines seen = tee_.end();
  const bool ok = command_ok_;
  const bool cancelled = !ok && cancel_requested_;
  // The drivers write their files at the end of a run that produced results: a cancelled or
  // refused run leaves the earlier ones as they were, and the store as it was.
  take_store_back(command_kind_ == CommandKind::analysis && !ok);
  set_commands_enabled(true);
  progress_bar_->hide();
  cancel_button_->hide();
  QStringList problems;
  for (const ReportedLine& l : seen.problems) problems << QString::fromLocal8Bit(l.text.c_str());
  show_messages(problems);
  const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1);
  const QString name = command_name_;
  if (command_kind_ == CommandKind::load) {
    const QString file = QString::fromLocal8Bit(model_file_name);
    status_model_->setText(file);
    setWindowTitle(QString("%1 - %2").arg(QFileInfo(file).fileName(), window_title));
    status_state_->setText(ok ? "loaded" : "load failed");
    result_shown = 0;  // a loaded model has no result yet
    gl_widget_->requestFit(view_direction_turn(ViewDirection::iso));
  } else if (cancelled) {
    status_state_->setText(name + " cancelled");
  } else {
    result_shown = ok ? 1 : 0;
    // A load-step or time history opens on its last frame, the result of the run.
    i_anime = ok && (ana_type == 2 || ana_type == 3) ? mode_num : 1;
    show_anime_frame();
    status_state_->setText(ok ? name + " finished in " + seconds + " s" : name + " failed");
    if (!ok && !quit_after_command_) {
      show_failure(name, problems, QString::fromLocal8Bit(seen.last.c_str()));
    }
  }
  emit commandFinished(ok);
  if (quit_after_command_) close();
}

void MainWindow::cancelCommand() {
  if (!worker_ || command_kind_ != CommandKind::analysis) return;
  cancel_requested_ = true;
  cancel_button_->setEnabled(false);
  status_state_->setText("cancelling " + command_name_);
}

// Quit during a command: stop it at its next check point, then close.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!worker_) {
    event->accept();
    return;
  }
  quit_after_command_ = true;
  cancelCommand();
  event->ignore();
}

QString MainWindow::ask_file_name() {
  return QFileDialog::getOpenFileName(this, "Open file", QDir::currentPath(),
                                      "Text Files (*.txt);;All Files (*)");
}

QString MainWindow::ask_model_file_name() {
  return QFileDialog::getOpenFileName(
      this, "Open file", QDir::currentPath(),
      "Text Files (*.txt);;Meshes and CAD Files (*.msh *.inp *.step *.stp *.igs *.iges *.brep);;"
      "All Files (*)");
}

bool MainWindow::ask_import_options(ImportOptions& options) {
  if (is_cad_file(options.file)) {
    const double size = default_cad_size(options);
    if (size <= 0.0) return false;
    bool ok = false;
    options.size = QInputDialog::getDouble(this, "Import", "Element size (model units):", size,
                                           size * 1e-3, size * 1e3, 6, &ok);
    if (!ok) return false;
  }
  const QString model = QFileDialog::getSaveFileName(
      this, "Model file to write", QString::fromLocal8Bit(import_model_path(options).c_str()),
      "Model Files (*.txt)");
  if (model.isEmpty()) return false;
  options.output = model.toLocal8Bit().constData();
  return true;
}

void MainWindow::importFile(const ImportOptions& options) {
  run_command("Model", CommandKind::load, "model import", [options](const AnalysisProgress*) {
    ImportSummary summary;
    return import_model(options, summary);
  });
}

void MainWindow::openModelFile(const QString& name) {
  if (busy() || name.isEmpty() || !take_file_name(name, model_file_name)) return;
  run_load();
}

void MainWindow::run_load() {
  run_command("Model", CommandKind::load, "model load",
              [](const AnalysisProgress*) { return update_model(); });
}

void MainWindow::openResultFile(const QString& name) {
  if (busy() || name.isEmpty() || !take_file_name(name, result_file_name)) return;
  result_file_given = 1;
  read_result_file();
  result_shown = 1;
  gl_widget_->requestFit();
}

void MainWindow::openDispFile(const QString& name) {
  if (busy() || name.isEmpty() || !take_file_name(name, result_file_name)) return;
  result_file_given = 1;
  read_disp_file();
}

void MainWindow::exportVtk(const QString& folder) {
  if (busy() || folder.isEmpty()) return;
  write_vtk_results(folder.toLocal8Bit().constData());
}

void MainWindow::showInputFileDialog() {
  const QString name = ask_model_file_name();
  ImportOptions options;
  options.file = name.toLocal8Bit().constData();
  if (!is_import_file(options.file)) {
    openModelFile(name);
  } else if (ask_import_options(options)) {
    importFile(options);
  }
}
void MainWindow::updateModel() {
  run_load();
}
void MainWindow::showResultFileDialog() {
  openResultFile(ask_file_name());
}
void MainWindow::showDispFileDialog() {
  openDispFile(ask_file_name());
}
void MainWindow::showVtkExportDialog() {
  exportVtk(QFileDialog::getExistingDirectory(this, "Export VTK", QDir::currentPath()));
}

void MainWindow::loadStartupModel() {
  if (busy() || startup_model_.isEmpty()) return;
  copy_text(model_file_name, startup_model_.toLocal8Bit().constData(), "model file name");
  run_load();
}

void MainWindow::slotsViewMenu() {
  for (int i = 0; i < view_toggle_num; i++) {
    const bool checked = view_actions_[i]->isChecked();
    *view_toggle(i) = checked ? 1 : 0;
    if (checked && i < 2) std::printf("View Menu [%d] is Checked\n", i);
  }
  gl_widget_->update();
}

void MainWindow::slotsContourMenu() {
  int selection = -1;
  for (int i = 0; i < contour_num; i++)
    if (i != contour_type && contour_actions_[i]->isChecked()) selection = i;
  for (int i = 0; i < contour_num; i++)
    if (i != selection) contour_actions_[i]->setChecked(false);
  contour_type = selection;
  gl_widget_->update();
}

void MainWindow::slotsExecStatic() {
  run_command("Static", CommandKind::analysis, "static analysis",
              [](const AnalysisProgress* p) { return exec_static(p); });
}
void MainWindow::slotsExecEigenSubspace() {
  run_command("Eigen(Subspace)", CommandKind::analysis, "eigen-subspace analysis",
              [](const AnalysisProgress* p) { return exec_eigen_subspace(p); });
}
void MainWindow::slotsExecEigenLanczos() {
  run_command("Eigen(Lanczos)", CommandKind::analysis, "eigen-lanczos analysis",
              [](const AnalysisProgress* p) { return exec_eigen_lanczos(p); });
}
void MainWindow::slotsExecExplicit() {
  run_command("Explicit", CommandKind::analysis, "explicit analysis",
              [](const AnalysisProgress* p) { return exec_explicit(p); });
}
// While the view steps a real-time run no other analysis may start: it would replace the state
// the view is stepping. The commands come back when the run ends.
void MainWindow::slotsExecExplicitStep() {
  if (busy() || !exec_explicit_step()) return;
  set_commands_enabled(false);
  control_strip_->setEnabled(false);
}
void MainWindow::slotsExecNonlinearStatic() {
  run_command("Nonlinear Static", CommandKind::analysis, "nonlinear analysis",
              [](const AnalysisProgress* p) { return exec_nonlinear_static(p); });
}

void MainWindow::fitView() {
  gl_widget_->requestFit();
}

void MainWindow::resetView() {
  gl_widget_->resetView();
}

bool MainWindow::saveImage(const QString& name) {
  const QImage image = gl_widget_->grabFramebuffer();
  const bool ok = write_png(image, name);
  const QByteArray local = name.toLocal8Bit();
  if (ok) {
    std::printf("image: %s (%dx%d)\n", local.constData(), image.width(), image.height());
  } else {
    report_error("ERROR: image: cannot write %s\n", local.constData());
  }
  status_message_->setText(ok ? "saved " + name : "cannot write " + name);
  return ok;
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
  shown.i_anime = clamp_anime_frame(shown, value);
  gl_widget_->update();
}
void MainWindow::slotsModeNumberChanged(int value) {
  ModelStore& shown = gl_widget_->shown();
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
  const QSignalBlocker quiet(anime_box_);
  anime_box_->setValue(gl_widget_->shown().i_anime);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  std::printf("keyPressEvent:\n");
  if (event->key() == Qt::Key_T) {
    translate_mode = 1;
    rotate_mode = 0;
    std::printf("   t\n");
  } else if (event->key() == Qt::Key_R) {
    translate_mode = 0;
    rotate_mode = 1;
    std::printf("   r\n");
  }
}

}  // namespace quarzel
