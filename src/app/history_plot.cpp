/*
 * Draws the first chart of the global run_history into an image and writes it as a PNG. A run must
 * have filled that table before the call, or nothing is drawn. Painting needs a Qt application, so
 * one is made when none exists, and it lives only until the function returns.
 */
#include "app/history_plot.h"

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/runtime_dir.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/run_results.h"
#include "viewer/display_check.h"
#include "viewer/history_chart.h"
#include "viewer/png_file.h"

namespace quarzel {

bool plot_history(int argc, char** argv, const char* png_path) {
  if (run_history.row_count() == 0 || run_history.charts.empty()) {
    report_error(
        "Error: --plot: the run of %s kept no history (only explicit and nonlinear runs "
        "do); %s is not written\n",
        model_file_name, png_path);
    return false;
  }
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) {
    // A chart needs no GL: without an X display Qt draws it on its offscreen platform.
    std::string why;
    // The platform has to be set before the QApplication is constructed, which reads the variable
    // then; the 1 replaces a value set earlier.
    if (!x_display_reachable(why)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    provide_runtime_dir();
    app = std::make_unique<QApplication>(argc, argv);
  }
  const QImage image = render_history_chart(run_history, 0, 1200, 800);
  if (image.isNull() || !write_png(image, QString::fromLocal8Bit(png_path))) {
    report_error("Error: --plot: cannot write %s\n", png_path);
    return false;
  }
  std::printf("plot: %s (%dx%d), %s\n", png_path, image.width(), image.height(),
              run_history.charts[0].title.c_str());
  return true;
}

}  // namespace quarzel
