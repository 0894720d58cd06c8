// Without a reachable X display the window and the snapshot refuse with a message instead of
// letting the toolkit abort the process.
#include <cstdlib>

#include "app/window_main.h"
#include "viewer/display_check.h"
#include "viewer_test_support.h"

using namespace quarzel;

// Points DISPLAY at an empty, an unopenable and the original display in turn, then removes it, and
// checks both the verdict and the message each time. The variable belongs to the whole process, so
// the value saved before the first test is put back after each one.
class DisplayCheckTest : public QObject {
  Q_OBJECT

 private:
  std::string display_;

 private slots:
  void initTestCase() { display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""; }
  void cleanup() { setenv("DISPLAY", display_.c_str(), 1); }

  void reachability_of_the_display() {
    struct Case {
      const char* display;
      bool reachable;
      const char* why;
    };
    const Case cases[] = {
        {"", false, "DISPLAY is not set"},
        {":4711", false, "cannot open display :4711"},
        {nullptr, true, ""},  // the display the tests run on
    };
    for (const Case& c : cases) {
      // setenv needs a real string, so the null row is replaced by the saved display.
      setenv("DISPLAY", c.display ? c.display : display_.c_str(), 1);
      std::string why;
      QCOMPARE(x_display_reachable(why), c.reachable);
      QCOMPARE(QString::fromStdString(why), QString(c.why));
    }
  }

  void window_and_snapshot_refuse_without_a_display() {
    char name[] = "quarzel";
    char* argv[] = {name, nullptr};
    // Here the variable is absent rather than empty, and the expected text is the same as for the
    // empty string in the table above.
    unsetenv("DISPLAY");
    viewer_test::StdoutCapture out;
    QCOMPARE(run_window(1, argv, nullptr), 1);
    QVERIFY(!render_snapshot(1, argv, "shot.png"));
    const std::string log = out.text();
    QVERIFY2(log.find("the window needs an X display (DISPLAY is not set)") != std::string::npos,
             log.c_str());
    QVERIFY2(log.find("--snapshot needs an X display") != std::string::npos, log.c_str());
    QVERIFY(!QFile::exists("shot.png"));
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<DisplayCheckTest>(argc, argv);
}

#include "test_display_check.moc"
