#include "app/main_window.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <cstdio>

#include "app/analysis_commands.h"
#include "model/model_store.h"
#include "model/text_field.h"
#include "results/result_file.h"
#include "results/vtk_export.h"
#include "viewer/frame_setup.h"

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
  grid->addWidget(create_control_strip(), 1, 0);
  setCentralWidget(central);

  create_actions();
  create_menus();
  connect(gl_widget_, &GLWidget::firstInitialised, this, &MainWindow::loadStartupModel,
          Qt::QueuedConnection);
  setWindowTitle("QUARZEL - 3D solid finite element analysis");
  resize(800, 600);
}

QWidget* MainWindow::create_control_strip() {
  auto* strip = new QWidget;
  strip->setFixedHeight(90);
  auto* row = new QHBoxLayout(strip);

  auto* anime_box = integer_box();
  connect(anime_box, &QSpinBox::valueChanged, this, &MainWindow::i_anime_Changed);
  row->addWidget(new QLabel("Anime Frame:"));
  row->addWidget(anime_box);

  auto* trans_box = decimal_box(0.01, 1.0, 0.01, 1.0);
  connect(trans_box, &QDoubleSpinBox::valueChanged, this, &MainWindow::slotsTransChanged);
  row->addWidget(new QLabel("Model Trans.:"));
  row->addWidget(trans_box);

  auto* mode_panel = new QWidget;
  mode_panel->setFixedSize(150, 60);
  auto* mode_grid = new QGridLayout(mode_panel);
  auto* mode_box = integer_box();
  connect(mode_box, &QSpinBox::valueChanged, this, &MainWindow::slotsModeNumberChanged);
  auto* scale_box = decimal_box(0.1, 10.0, 0.1, 1.0);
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
  analysis_menu_ = menuBar()->addMenu("&Analysis");
  for (QAction* a : analysis_actions_) analysis_menu_->addAction(a);
  result_menu_ = menuBar()->addMenu("&Result");
  result_menu_->addAction(start_animation_action_);
  result_menu_->addAction(export_vtk_action_);
  contour_menu_ = menuBar()->addMenu("&Contour");
  for (QAction* a : contour_actions_) contour_menu_->addAction(a);
}

QString MainWindow::ask_file_name() {
  return QFileDialog::getOpenFileName(this, "Open file", QDir::currentPath(),
                                      "Text Files (*.txt);;All Files (*)");
}

void MainWindow::openModelFile(const QString& name) {
  if (name.isEmpty() || !take_file_name(name, model_file_name)) return;
  update_model();
}

void MainWindow::openResultFile(const QString& name) {
  if (name.isEmpty() || !take_file_name(name, result_file_name)) return;
  result_file_given = 1;
  read_result_file();
}

void MainWindow::openDispFile(const QString& name) {
  if (name.isEmpty() || !take_file_name(name, result_file_name)) return;
  result_file_given = 1;
}

void MainWindow::exportVtk(const QString& folder) {
  if (folder.isEmpty()) return;
  write_vtk_results(folder.toLocal8Bit().constData());
}

void MainWindow::showInputFileDialog() {
  openModelFile(ask_file_name());
}
void MainWindow::updateModel() {
  update_model();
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
  if (startup_model_.isEmpty()) return;
  copy_text(model_file_name, startup_model_.toLocal8Bit().constData(), "model file name");
  update_model();
}

void MainWindow::slotsViewMenu() {
  for (int i = 0; i < view_toggle_num; i++) {
    const bool checked = view_actions_[i]->isChecked();
    *view_toggle(i) = checked ? 1 : 0;
    if (checked && i < 2) std::printf("View Menu [%d] is Checked\n", i);
  }
}

void MainWindow::slotsContourMenu() {
  int selection = -1;
  for (int i = 0; i < contour_num; i++)
    if (i != contour_type && contour_actions_[i]->isChecked()) selection = i;
  for (int i = 0; i < contour_num; i++)
    if (i != selection) contour_actions_[i]->setChecked(false);
  contour_type = selection;
}

void MainWindow::slotsExecStatic() {
  exec_static();
}
void MainWindow::slotsExecEigenSubspace() {
  exec_eigen_subspace();
}
void MainWindow::slotsExecEigenLanczos() {
  exec_eigen_lanczos();
}
void MainWindow::slotsExecExplicit() {
  exec_explicit();
}
void MainWindow::slotsExecExplicitStep() {
  exec_explicit_step();
}
void MainWindow::slotsExecNonlinearStatic() {
  exec_nonlinear_static();
}

void MainWindow::start_animation() {
  start_animation_command();
}

void MainWindow::i_anime_Changed(int value) {
  i_anime = clamp_anime_frame(value);
}
void MainWindow::slotsModeNumberChanged(int value) {
  i_anime = clamp_anime_frame(value);
}
void MainWindow::slotsModeScaleChanged(double value) {
  mode_scale = static_cast<float>(value);
}
void MainWindow::slotsTransChanged(double value) {
  model_trans = static_cast<float>(value);
}
void MainWindow::slotsMainLightPosXChanged(double value) {
  light_pos[0] = static_cast<float>(value);
}
void MainWindow::slotsMainLightPosYChanged(double value) {
  light_pos[1] = static_cast<float>(value);
}
void MainWindow::slotsMainLightPosZChanged(double value) {
  light_pos[2] = static_cast<float>(value);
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
