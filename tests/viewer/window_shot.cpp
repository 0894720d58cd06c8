// Saves a picture of the main window as it looks at start-up, or with MODEL loaded the way
// `quarzel MODEL` loads it, optionally after the static analysis shown at a Mode Scale:
// window_shot OUT.png [MODEL [static [SCALE]]]. Used by scripts/screenshots; needs an X server
// (xvfb-run).
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "viewer/gl_widget.h"

int main(int argc, char** argv) {
  if (argc < 2 || (argc > 3 && std::strcmp(argv[3], "static") != 0)) {
    std::printf("usage: window_shot OUT.png [MODEL [static [SCALE]]]\n");
    return 2;
  }
  quarzel::set_default_view_format();
  QApplication app(argc, argv);
  quarzel::MainWindow window(nullptr, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
  window.show();
  int status = 0;
  // Half a second is some ten frames of the 50 ms timer: the model is loaded and drawn by then.
  if (argc > 3) {
    QTimer::singleShot(500, [&] {
      if (argc > 4) window.findChildren<QDoubleSpinBox*>()[1]->setValue(std::atof(argv[4]));
      window.slotsExecStatic();
    });
  }
  QTimer::singleShot(argc > 3 ? 2000 : 1000, [&] {
    const QPixmap shot = window.grab();
    status = shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
    std::printf(status == 0 ? "window_shot: %s\n" : "window_shot: cannot write %s\n", argv[1]);
    app.quit();
  });
  app.exec();
  return status;
}
