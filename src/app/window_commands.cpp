// The window's commands and their outcomes: loads, analyses (on the worker thread, or stepped
// by the view for a real-time run), the result and history files it opens, the VTK export and
// the saved image; each one's end in the status bar, the Messages pane and, when it failed, a
// dialog.
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/explicit_state.h"
#include "app/analysis_commands.h"
#include "app/main_window.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/run_results.h"
#include "model/text_field.h"
#include "results/disp_file.h"
#include "results/history_file.h"
#include "results/result_file.h"
#include "results/vtk_export.h"
#include "viewer/png_file.h"
#include "viewer/realtime_step.h"

namespace quarzel {

namespace {

// The chosen name in the local 8-bit encoding, echoed and copied into a path buffer. A name
// that does not fit is refused rather than cut to the name of another file.
bool take_file_name(const QString& name, text256& target) {
  const QByteArray local = name.toLocal8Bit();
  std::printf("filename=%s\n", local.constData());
  if (local.size() >= static_cast<int>(sizeof(text256))) {
    report_error("file name too long (%d characters, at most %d): not opened\n",
                 static_cast<int>(local.size()), static_cast<int>(sizeof(text256)) - 1);
    return false;
  }
  copy_text(target, local.constData(), "file name");
  return true;
}

}  // namespace

bool MainWindow::busy() const {
  return worker_ != nullptr || realtime_run_going_on();
}

void MainWindow::take_store_back(bool discard_run) {
  hand_store_to_this_thread();
  if (discard_run) model_store = std::move(before_);
  before_ = ModelStore();
  gl_widget_->drawFrom(model_store);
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

bool MainWindow::run_command(const QString& name, CommandKind kind, const std::string& task,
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
  command_first_line_ = first_line_of_command();
  worker_ = QThread::create([this, command, task] {
    hand_store_to_this_thread();
    command_ok_ = run_memory_guarded(task.c_str(), [&] { return command(&progress_); });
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
  const bool ok = command_ok_;
  const bool cancelled = !ok && cancel_requested_;
  progress_bar_->hide();
  cancel_button_->hide();
  if (command_kind_ == CommandKind::load) {
    finish_load(ok);
  } else {
    finish_analysis(ok, cancelled);
  }
  set_commands_enabled(true);
  history_dock_->setTable(run_history);
  emit commandFinished(ok);
  if (quit_after_command_) close();
}

// A model that reported an error, or that has no part, is not loaded: the previous model stays
// with its results, and the title keeps its name.
void MainWindow::finish_load(bool read) {
  hand_store_to_this_thread();
  const QString file = QString::fromLocal8Bit(model_file_name);
  if (read && part_num <= 0)
    report_error("ERROR: %s: the file defines no part; it is not loaded\n", model_file_name);
  log_->catch_up();
  const std::vector<LogLine> problems = log_->problems_since(command_first_line_);
  const bool errors = std::any_of(problems.begin(), problems.end(),
                                  [](const LogLine& l) { return l.level == LogLevel::error; });
  const bool loaded = read && !errors && part_num > 0;
  take_store_back(!loaded);
  show_messages(problems);
  if (!loaded) {
    copy_text(model_file_name, path_before_load_, "model file name");
    status_state_->setText("load failed");
    if (!quit_after_command_)
      show_failure("Load failed", file + " could not be loaded.",
                   QString::fromLocal8Bit(log_->last_since(command_first_line_).c_str()));
    return;
  }
  result_file_shown_.clear();
  status_model_->setText(file);
  setWindowTitle(QString("%1 - %2").arg(QFileInfo(file).fileName(), window_title));
  status_state_->setText("loaded");
  result_shown = 0;  // a loaded model has no result yet
  i_anime = 1;
  show_anime_frame();
  gl_widget_->requestFit(view_direction_turn(ViewDirection::iso));
}

// The drivers write their files at the end of a run that produced results: a cancelled or
// failed run leaves the earlier ones as they were, and the store as it was.
void MainWindow::finish_analysis(bool ok, bool cancelled) {
  take_store_back(!ok);
  log_->catch_up();
  show_messages(log_->problems_since(command_first_line_));
  const QString name = command_name_;
  if (cancelled) {
    status_state_->setText(name + " cancelled");
    return;
  }
  const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1);
  result_shown = ok ? 1 : 0;
  // A load-step or time history opens on its last frame, the result of the run.
  i_anime = ok && (ana_type == AnalysisType::nonlinear_static ||
                   ana_type == AnalysisType::explicit_dynamics)
                ? mode_num
                : 1;
  show_anime_frame();
  status_state_->setText(ok ? name + " finished in " + seconds + " s" : name + " failed");
  if (!ok && !quit_after_command_)
    show_failure("Analysis failed", name + " failed.",
                 QString::fromLocal8Bit(log_->last_since(command_first_line_).c_str()));
  gl_widget_->update();
}

long long MainWindow::first_line_of_command() {
  log_->catch_up();
  return log_->total();
}

// A command that ran on this thread: its outcome in the status bar, its problems in the
// Messages pane, and a failure in a dialog.
void MainWindow::finish_here(const QString& name, bool ok, const QString& done, long long from,
                             const QString& what_failed) {
  log_->catch_up();
  show_messages(log_->problems_since(from));
  status_state_->setText(ok ? done : name + " failed");
  if (!ok)
    show_failure(name + " failed", what_failed.isEmpty() ? name + " failed." : what_failed,
                 QString::fromLocal8Bit(log_->last_since(from).c_str()));
  gl_widget_->update();
}

void MainWindow::cancelCommand() {
  if (realtime_running_) {
    cancel_realtime();
    return;
  }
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
  if (busy()) return;
  copy_text(path_before_load_, model_file_name, "model file name");
  run_command("Model", CommandKind::load, "model import", [options](const AnalysisProgress*) {
    ImportSummary summary;
    return import_model(options, summary);
  });
}

void MainWindow::openModelFile(const QString& name) {
  if (!name.isEmpty()) start_load(name);
}

void MainWindow::start_load(const QString& name) {
  if (busy()) return;
  copy_text(path_before_load_, model_file_name, "model file name");
  if (!name.isEmpty()) {
    const long long from = first_line_of_command();
    if (!take_file_name(name, model_file_name)) {
      finish_here("Open Model File", false, QString(), from);
      return;
    }
  }
  run_command("Model", CommandKind::load, "model load",
              [](const AnalysisProgress*) { return update_model(); });
}

// A file that is not read leaves the store, and with it the picture, as they were. A file
// read brings its own mesh and records, which need not be those of the model file: the title
// names the result file, and no analysis runs until a model is loaded again (its results
// would be written under the model file's name).
void MainWindow::openResultFile(const QString& name) {
  if (name.isEmpty() || busy()) return;
  const long long from = first_line_of_command();
  bool ok = take_file_name(name, result_file_name);
  if (ok) {
    result_file_given = 1;
    ok = read_result_file();
  }
  if (ok) {
    clear_run_results();
    result_shown = 1;
    i_anime = 1;
    show_anime_frame();
    gl_widget_->requestFit();
    result_file_shown_ = name;
    status_model_->setText(name);
    setWindowTitle(QString("%1 - %2").arg(QFileInfo(name).fileName(), window_title));
    set_commands_enabled(true);
  }
  history_dock_->setTable(run_history);
  finish_here("Open Result File", ok, "read " + QFileInfo(name).fileName(), from,
              name + " could not be read.");
}

// A history opens on its last frame, as after the run that wrote it.
void MainWindow::openDispFile(const QString& name) {
  if (name.isEmpty() || busy()) return;
  const long long from = first_line_of_command();
  bool ok = take_file_name(name, result_file_name);
  if (ok) {
    result_file_given = 1;
    ok = read_disp_file();
  }
  if (ok) {
    // The frames come back without the run's other results; its history file is read if
    // present.
    clear_run_results();
    const std::string history = history_file_path(model_file_name);
    if (QFileInfo::exists(QString::fromLocal8Bit(history.c_str())))
      read_history_file(history, run_history);
    result_shown = 1;
    i_anime =
        ana_type == AnalysisType::nonlinear_static || ana_type == AnalysisType::explicit_dynamics
            ? mode_num
            : 1;
    show_anime_frame();
  }
  history_dock_->setTable(run_history);
  finish_here("Open Disp. File", ok,
              QString("read %1 (%2 frames)").arg(QFileInfo(name).fileName()).arg(mode_num), from,
              name + " could not be read.");
}

void MainWindow::exportVtk(const QString& folder) {
  if (folder.isEmpty() || busy()) return;
  const long long from = first_line_of_command();
  const bool ok = write_vtk_results(folder.toLocal8Bit().constData());
  finish_here("Export VTK", ok, "exported to " + folder, from);
}

void MainWindow::updateModel() {
  start_load(QString());
}

void MainWindow::loadStartupModel() {
  if (!startup_model_.isEmpty()) start_load(startup_model_);
}

void MainWindow::slotsExecStatic() {
  run_analysis_labelled("Static");
}

void MainWindow::slotsExecEigenSubspace() {
  run_analysis_labelled("Eigen(Subspace)");
}

void MainWindow::slotsExecEigenLanczos() {
  run_analysis_labelled("Eigen(Lanczos)");
}

void MainWindow::slotsExecExplicit() {
  run_analysis_labelled("Explicit");
}

void MainWindow::run_analysis(const AnalysisCommand& a) {
  if (a.stepped_by_view) {
    slotsExecExplicitStep();
    return;
  }
  if (busy() || !model_loaded()) return;
  run_command(a.label, CommandKind::analysis, std::string(a.batch_name) + " analysis", a.run);
}

void MainWindow::run_analysis_labelled(const char* label) {
  for (const AnalysisCommand& a : analysis_commands())
    if (std::strcmp(a.label, label) == 0) run_analysis(a);
}

// While the view steps a real-time run no other analysis may start: it would replace the state
// the view is stepping. The commands come back when the run ends; Cancel (or Esc) puts the
// store back as it was.
void MainWindow::slotsExecExplicitStep() {
  if (busy() || realtime_running_ || !model_loaded()) return;
  command_name_ = "Explicit(Real Time)";
  command_first_line_ = first_line_of_command();
  before_ = model_store;
  if (!exec_explicit_step()) {
    take_store_back(true);
    finish_here(command_name_, false, QString(), command_first_line_);
    return;
  }
  realtime_running_ = true;
  set_commands_enabled(false);
  result_shown_before_ = result_shown;
  result_shown = 1;
  show_anime_frame();
  progress_bar_->setValue(0);
  progress_bar_->show();
  cancel_button_->show();
  cancel_button_->setEnabled(true);
  status_state_->setText("running " + command_name_);
  status_message_->clear();
  clock_.start();
  gl_widget_->update();
}

void MainWindow::finish_realtime() {
  if (!realtime_running_) return;
  realtime_running_ = false;
  log_->catch_up();
  const std::vector<LogLine> problems = log_->problems_since(command_first_line_);
  const bool ok = std::none_of(problems.begin(), problems.end(),
                               [](const LogLine& l) { return l.level == LogLevel::error; });
  take_store_back(false);
  progress_bar_->hide();
  cancel_button_->hide();
  set_commands_enabled(true);
  show_messages(problems);
  const QString seconds = QString::number(clock_.elapsed() / 1000.0, 'f', 1);
  status_state_->setText(ok ? command_name_ + " finished in " + seconds + " s"
                            : command_name_ + " failed");
  if (!ok)
    show_failure("Analysis failed", command_name_ + " failed.",
                 QString::fromLocal8Bit(log_->last_since(command_first_line_).c_str()));
  emit commandFinished(ok);
}

// The run's state and its hold on log/ are given up without a history file; the view, the
// Anime Frame box and the History dock show again what they showed before it.
void MainWindow::cancel_realtime() {
  realtime_mode = 0;
  explicit_state = ExplicitState();
  std::printf("Analysis cancelled\n");
  realtime_running_ = false;
  take_store_back(true);
  result_shown = result_shown_before_;
  show_anime_frame();
  history_dock_->setTable(run_history);
  progress_bar_->hide();
  cancel_button_->hide();
  set_commands_enabled(true);
  log_->catch_up();
  show_messages(log_->problems_since(command_first_line_));
  status_state_->setText(command_name_ + " cancelled");
  gl_widget_->update();
  emit commandFinished(false);
}

void MainWindow::slotsExecNonlinearStatic() {
  run_analysis_labelled("Nonlinear Static");
}

bool MainWindow::saveImage(const QString& name) {
  const long long from = first_line_of_command();
  const QImage image = gl_widget_->grabFramebuffer();
  const bool ok = write_png(image, name);
  const QByteArray local = name.toLocal8Bit();
  if (ok) {
    std::printf("image: %s (%dx%d)\n", local.constData(), image.width(), image.height());
  } else {
    report_error("ERROR: image: cannot write %s\n", local.constData());
  }
  finish_here("Save Image", ok, "saved " + name, from);
  return ok;
}

}  // namespace quarzel
