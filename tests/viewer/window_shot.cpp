// Saves a picture of the main window as it looks at start-up, or with MODEL loaded the way
// `quarzel MODEL` loads it, optionally after the static analysis shown at a Mode Scale:
// window_shot OUT.png [MODEL [static [SCALE]]]. Used by scripts/screenshots; needs an X server
// (xvfb-run). The picture is taken once the commands have finished, however long they take.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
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
  const auto shoot = [&] {
    const QPixmap shot = window.grab();
    status = shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
    std::printf(status == 0 ? "window_shot: %s\n" : "window_shot: cannot write %s\n", argv[1]);
    app.quit();
  };
  // A few hundred milliseconds after the last command the window has drawn its outcome.
  bool static_run = argc <= 3;
  QObject::connect(&window, &quarzel::MainWindow::commandFinished, [&](bool) {
    if (!static_run) {
      static_run = true;
      if (argc > 4) window.findChildren<QDoubleSpinBox*>()[1]->setValue(std::atof(argv[4]));
      window.slotsExecStatic();
      return;
    }
    QTimer::singleShot(300, shoot);
  });
  if (argc <= 2) QTimer::singleShot(1000, shoot);
  app.exec();
  return status;
}
