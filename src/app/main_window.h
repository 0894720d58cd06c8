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
#include <QPlainTextEdit>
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
#include <string>

#include "analysis/analysis_state.h"
#include "app/console_tee.h"
#include "app/import_model.h"
#include "model/analysis_progress.h"
#include "model/model_store.h"
#include "viewer/gl_widget.h"
#include "viewer/view_fit.h"
#include "viewer/view_state.h"

namespace quarzel {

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

  // The status bar's texts, the Messages list of the last load or analysis, and the dialog
  // that the last failed analysis opened (null when none is open).
  QString statusModel() const { return status_model_->text(); }
  QString statusState() const { return status_state_->text(); }
  QString statusMessage() const { return status_message_->text(); }
  QString statusCount() const { return message_count_->text(); }
  const QStringList& messages() const { return messages_; }
  QDockWidget* messagesDock() const { return messages_dock_; }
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
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void loadStartupModel();
  void showProgress(const QString& phase, double fraction);
  void finishCommand();

 private:
  void create_actions();
  void create_menus();
  QWidget* create_control_strip();
  QString ask_file_name();
  // Model > Open File: model files, and the mesh and CAD files an import takes.
  QString ask_model_file_name();
  // The element size of a CAD file and the model file to write; false when cancelled.
  bool ask_import_options(ImportOptions& options);
  void create_status_bar();
  void create_messages_dock();
  void add_camera_actions();
  // Runs a load (fits the view after it) or an analysis (a failure opens a dialog and hides
  // the previous result) with its console lines collected for the status bar and Messages.
  // `task` names it in the message of a run that memory could not hold.
  enum class CommandKind { load, analysis };
  using Command = std::function<bool(const AnalysisProgress*)>;
  bool run_command(const QString& name, CommandKind kind, const char* task, Command command);
  void run_load();
  void set_commands_enabled(bool enabled);
  // A command on the worker or a real-time run has the working store: nothing else may start.
  bool busy() const;
  // After a command: the store back to this thread and to the view, the one from before the
  // command when the run is discarded.
  void take_store_back(bool discard_run);
  void report_from_worker(const char* phase, double fraction);
  void show_messages(const QStringList& lines);
  void show_failure(const QString& name, const QStringList& problems, const QString& last_line);
  void show_anime_frame();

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
  QAction* analysis_actions_[6] = {};
  QAction* start_animation_action_ = nullptr;
  QAction* view_actions_[view_toggle_num] = {};
  QAction* contour_actions_[contour_num] = {};
  QString startup_model_;
  QLabel* status_model_ = nullptr;
  QLabel* status_state_ = nullptr;
  QLabel* status_message_ = nullptr;
  QToolButton* message_count_ = nullptr;
  QDockWidget* messages_dock_ = nullptr;
  QPlainTextEdit* messages_view_ = nullptr;
  QStringList messages_;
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
  bool command_ok_ = false;
  bool quit_after_command_ = false;
  AnalysisProgress progress_;
  std::string last_phase_;  // worker thread only: the throttle of the progress signal
  std::chrono::steady_clock::time_point last_report_;
  ConsoleTee tee_;
  QElapsedTimer clock_;
  // The store as it was before the command: what the view draws while the worker has the
  // working store, and what a cancelled or failed analysis leaves.
  ModelStore before_;
};

}  // namespace quarzel
