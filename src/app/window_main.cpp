#include "app/window_main.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/runtime_dir.h"
#include "model/model_store.h"
#include "model/report.h"
#include "viewer/display_check.h"
#include "viewer/frame_setup.h"
#include "viewer/gl_widget.h"
#include "viewer/png_file.h"
#include "viewer/view_fit.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

// QApplication adopts the user's locale for the C library too; the readers' "%lf" must keep
// reading "0.1" as a number under a decimal-comma locale.
void keep_c_numeric_locale() {
  std::setlocale(LC_NUMERIC, "C");
}

bool display_ready(const char* what) {
  std::string why;
  if (x_display_reachable(why)) return true;
  std::printf("%s needs an X display (%s); without one run it under xvfb-run -a\n", what,
              why.c_str());
  return false;
}

}  // namespace

int run_window(int argc, char** argv, const char* model_path) {
  if (!display_ready("the window")) return 1;
  set_default_view_format();
  provide_runtime_dir();
  QApplication app(argc, argv);
  keep_c_numeric_locale();
  int status = 0;
  {
    MainWindow window(nullptr, model_path ? QString::fromLocal8Bit(model_path) : QString());
    window.show();
    status = app.exec();
  }
  return status;
}

bool render_snapshot(int argc, char** argv, const char* png_path) {
  if (!display_ready("--snapshot")) return false;
  set_default_view_format();
  std::unique_ptr<QApplication> app;
  provide_runtime_dir();
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  keep_c_numeric_locale();
  QImage image;
  {
    // The store already holds the results: no settings file, no start-up defaults.
    GLWidget view(nullptr, false);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1200, 900);
    view.show();
    view.grabFramebuffer();  // the first initialisation puts the camera at its start
    fit_view(model_store, frame_setup.time, view_direction_turn(ViewDirection::iso), view.aspect());
    // An eigen mode at the top of its oscillation; a load-step or time history at its last
    // frame.
    frame_setup.phase = 0;
    if (ana_type == AnalysisType::nonlinear_static || ana_type == AnalysisType::explicit_dynamics)
      i_anime = mode_num;
    image = view.grabFramebuffer();
  }
  if (!write_png(image, QString::fromLocal8Bit(png_path))) {
    report_error("snapshot: cannot write %s\n", png_path);
    return false;
  }
  std::printf("snapshot: %s (%dx%d)\n", png_path, image.width(), image.height());
  return true;
}

}  // namespace quarzel
