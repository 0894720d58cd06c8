#include "app/window_main.h"

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <memory>

#include "app/main_window.h"
#include "model/model_store.h"
#include "viewer/frame_setup.h"
#include "viewer/gl_widget.h"
#include "viewer/view_state.h"

namespace quarzel {

int run_window(int argc, char** argv, const char* model_path) {
  set_default_view_format();
  QApplication app(argc, argv);
  int status = 0;
  {
    MainWindow window(nullptr, model_path ? QString::fromLocal8Bit(model_path) : QString());
    window.show();
    status = app.exec();
  }
  return status;
}

bool render_snapshot(int argc, char** argv, const char* png_path) {
  set_default_view_format();
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  QImage image;
  {
    // The store already holds the results: no settings file, no start-up defaults.
    GLWidget view(nullptr, false);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1200, 900);
    view.show();
    view.grabFramebuffer();  // the first initialisation puts the camera at its start
    // Far enough back that the whole model is in the picture; an eigen mode at the top of its
    // oscillation (the set-up advances the phase to 0).
    view_shift[2] = -1.5 * max_length;
    frame_setup.phase = 19;
    image = view.grabFramebuffer();
  }
  if (image.isNull() || !image.save(QString::fromLocal8Bit(png_path), "PNG")) {
    std::printf("snapshot: cannot write %s\n", png_path);
    return false;
  }
  std::printf("snapshot: %s (%dx%d)\n", png_path, image.width(), image.height());
  return true;
}

}  // namespace quarzel
