// The program's top-level window: the 3D view above the control strip, and the Model, View,
// Analysis, Result and Contour menus whose actions reach the system through its slots.
#pragma once

#include <QAction>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/analysis_table.h"
#include "app/import_model.h"
#include "app/messages_pane.h"
#include "app/session_log.h"
#include "app/view_toolbar.h"
#include "model/analysis_progress.h"
#include "model/model_store.h"
#include "viewer/gl_widget.h"
#include "viewer/history_dock.h"
#include "viewer/view_fit.h"
#include "viewer/view_state.h"

namespace quarzel {

inline constexpr char window_title[] = "QUARZEL - 3D solid finite element analysis";

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // startup_model (may be empty) becomes the current model and is loaded once the view has
  // run its first initialisation.
  explicit MainWindow(QWidget* parent = nullptr, const QString& startup_model = QString());
  // A command still running is cancelled and waited for.
  ~MainWindow() override;

  GLWidget* view() const { return gl_widget_; }
  QAction* viewAction(int i) const { return view_actions_[i]; }
  QAction* analysisAction(int i) const { return analysis_actions_[i]; }
  QAction* contourAction(int i) const { return contour_actions_[i]; }

  // What the file dialogs do with a chosen name; an empty name (cancelled dialog) changes nothing.
  void openModelFile(const QString& name);
  // Imports a mesh or CAD file into the model file options name (import_model) and makes that
  // the current model, as a load.
  void importFile(const ImportOptions& options);
  void openResultFile(const QString& name);
  void openDispFile(const QString& name);
  // Writes the results held in the model store for ParaView into the folder (empty: nothing).
  void exportVtk(const QString& folder);
  // Writes the view as it is now to a PNG file; false when it could not be written.
  bool saveImage(const QString& name);

  // The status bar's texts, the errors and warnings of the last command, the Messages pane
  // with the whole log, and the dialog that the last failed command opened (null when none
  // is open).
  QString statusModel() const { return status_model_->text(); }
  QString statusState() const { return status_state_->text(); }
  QString statusMessage() const { return status_message_->text(); }
  QString statusCount() const { return message_count_->text(); }
  const QStringList& messages() const { return messages_; }
  MessagesPane* messagesDock() const { return messages_dock_; }
  const SessionLog* sessionLog() const { return log_; }
  HistoryDock* historyDock() const { return history_dock_; }
  QMessageBox* failureDialog() const { return failure_dialog_; }

  // A load or an analysis runs on one worker thread; these follow it.
  bool commandRunning() const { return worker_ != nullptr; }
  int progressValue() const { return progress_bar_->value(); }  // 0 .. 1000
  QString progressPhase() const { return progress_phase_; }
  QMenu* analysisMenu() const { return analysis_menu_; }

 signals:
  // From the worker thread: the driver's phase and the fraction done (queued to the window).
  void progressReported(const QString& phase, double fraction);
  // After a command has finished and the window shows its outcome.
  void commandFinished(bool ok);
  // From the worker thread: the running analysis has a longer history (queued to the window).
  void historyReported();

 public slots:
  void showInputFileDialog();
  void updateModel();
  void showResultFileDialog();
  void showDispFileDialog();
  void showVtkExportDialog();
  void slotsViewMenu();
  void slotsExecStatic();
  void slotsExecEigenSubspace();
  void slotsExecEigenLanczos();
  void slotsExecExplicit();
  void slotsExecExplicitStep();
  void slotsExecNonlinearStatic();
  void start_animation();
  void slotsContourMenu();
  void i_anime_Changed(int value);
  void slotsModeNumberChanged(int value);
  void slotsModeScaleChanged(double value);
  void slotsTransChanged(double value);
  void slotsMainLightPosXChanged(double value);
  void slotsMainLightPosYChanged(double value);
  void slotsMainLightPosZChanged(double value);
  void fitView();
  void resetView();
  void showSaveImageDialog();
  // Asks the running analysis to stop at its next check point.
  void cancelCommand();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void loadStartupModel();
  void showProgress(const QString& phase, double fraction);
  void finishCommand();

 private:
  void create_actions();
  void create_menus();
  QWidget* create_control_strip();
  // The element size of a CAD file and the model file to write; false when cancelled.
  bool ask_import_options(ImportOptions& options);
  void create_status_bar();
  void create_messages_dock();
  // The History dock, fed by the running analysis, the real-time run and every finished one.
  void create_history_dock();
  void add_camera_actions();
  // Runs a load (fits the view after it) or an analysis (a failure opens a dialog and hides
  // the previous result) with its console lines collected for the status bar and Messages.
  // `task` names it in the message of a run that memory could not hold.
  enum class CommandKind { load, analysis };
  using Command = std::function<bool(const AnalysisProgress*)>;
  bool run_command(const QString& name, CommandKind kind, const std::string& task, Command command);
  // Loads the named model (empty: the current one) on the worker thread.
  void start_load(const QString& name);
  void set_commands_enabled(bool enabled);
  // An Analysis menu command: on the worker, or set up for the view to step.
  void run_analysis(const AnalysisCommand& a);
  void run_analysis_labelled(const char* label);
  // A command on the worker or a real-time run has the working store: nothing else may start.
  bool busy() const;
  // After a command: the store back to this thread and to the view, the one from before the
  // command when the run is discarded.
  void take_store_back(bool discard_run);
  void report_from_worker(const char* phase, double fraction);
  void show_messages(const std::vector<LogLine>& problems);
  void show_problem_count();
  void show_failure(const QString& title, const QString& what, const QString& last_line);
  // The ends of a load and of an analysis on the worker thread, and of a command on this one.
  void finish_load(bool read);
  void finish_analysis(bool ok, bool cancelled);
  // what_failed opens the failure dialog's text (empty: "NAME failed.").
  void finish_here(const QString& name, bool ok, const QString& done, long long from,
                   const QString& what_failed = QString());
  // The number the next console line will have in the session log.
  long long first_line_of_command();
  void show_anime_frame();
  void follow_frame();
  void show_drag_mode(bool rotate);
  // False, saying so in the status bar, while no model with parts is loaded or the store holds
  // a result file read since.
  bool model_loaded();
  // The end of a real-time run, by its last frame or a stop, and its cancel.
  void finish_realtime();
  void cancel_realtime();

  GLWidget* gl_widget_;
  QScrollArea* scroll_area_;
  QMenu* model_menu_ = nullptr;
  QMenu* view_menu_ = nullptr;
  QMenu* analysis_menu_ = nullptr;
  QMenu* result_menu_ = nullptr;
  QMenu* contour_menu_ = nullptr;
  QAction* open_model_action_ = nullptr;
  QAction* update_model_action_ = nullptr;
  QAction* open_result_action_ = nullptr;
  QAction* open_disp_action_ = nullptr;
  QAction* export_vtk_action_ = nullptr;
  QAction* exit_action_ = nullptr;
  std::vector<QAction*> analysis_actions_;  // in the order of the analysis table
  QAction* start_animation_action_ = nullptr;
  QAction* repeat_analysis_action_ = nullptr;  // F5: the last Analysis command again
  int last_analysis_ = -1;
  QAction* cancel_action_ = nullptr;  // Esc
  ViewToolBar* toolbar_ = nullptr;
  QLabel* drag_mode_ = nullptr;
  bool realtime_running_ = false;  // the window's real-time command, until its end or cancel
  int result_shown_before_ = 0;    // what a cancelled real-time run gives back
  text256 path_before_load_ = "";  // what model_file_name goes back to when a load fails
  QString result_file_shown_;      // the result file read since the last load, if any
  QAction* view_actions_[view_toggle_num] = {};
  QAction* contour_actions_[contour_num] = {};
  QString startup_model_;
  QLabel* status_model_ = nullptr;
  QLabel* status_state_ = nullptr;
  QLabel* status_message_ = nullptr;
  QToolButton* message_count_ = nullptr;
  SessionLog* log_;
  MessagesPane* messages_dock_ = nullptr;
  HistoryDock* history_dock_ = nullptr;
  std::mutex live_history_mutex_;
  HistoryTable live_history_;  // the worker's latest history, under the mutex
  std::chrono::steady_clock::time_point last_history_;
  QStringList messages_;
  long long command_first_line_ = 0;
  QMessageBox* failure_dialog_ = nullptr;
  QWidget* control_strip_ = nullptr;
  QSpinBox* anime_box_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QTimer* elapsed_timer_ = nullptr;
  QString progress_phase_;

  // The command on the worker thread and what its end needs.
  QThread* worker_ = nullptr;
  QString command_name_;
  CommandKind command_kind_ = CommandKind::load;
  std::atomic<bool> cancel_requested_{false};
  // The worker's last write: whoever reads it true or false sees all the worker did before.
  std::atomic<bool> command_ok_{false};
  bool quit_after_command_ = false;
  AnalysisProgress progress_;
  std::string last_phase_;  // worker thread only: the throttle of the progress signal
  std::chrono::steady_clock::time_point last_report_;
  QElapsedTimer clock_;
  // The store as it was before the command: what the view draws while the worker has the
  // working store, and what a cancelled or failed analysis leaves.
  ModelStore before_;
};

}  // namespace quarzel
