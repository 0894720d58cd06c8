// The program's top-level window: the 3D view above the control strip, and the Model, View,
// Analysis, Result and Contour menus whose actions reach the system through its slots.
#pragma once

#include <QAction>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QString>

#include "viewer/gl_widget.h"
#include "viewer/view_state.h"

namespace quarzel {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // startup_model (may be empty) becomes the current model and is loaded once the view has
  // run its first initialisation.
  explicit MainWindow(QWidget* parent = nullptr, const QString& startup_model = QString());

  GLWidget* view() const { return gl_widget_; }
  QAction* viewAction(int i) const { return view_actions_[i]; }
  QAction* contourAction(int i) const { return contour_actions_[i]; }

  // What the file dialogs do with a chosen name; an empty name (cancelled dialog) changes nothing.
  void openModelFile(const QString& name);
  void openResultFile(const QString& name);
  void openDispFile(const QString& name);
  // Writes the results held in the model store for ParaView into the folder (empty: nothing).
  void exportVtk(const QString& folder);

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

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void loadStartupModel();

 private:
  void create_actions();
  void create_menus();
  QWidget* create_control_strip();
  QString ask_file_name();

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
};

}  // namespace quarzel
