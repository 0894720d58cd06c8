// What a user of the window gets from each command: earlier result files kept, every model
// opened as in a fresh process, and the outcome of every command in the status bar, the
// Messages pane and the picture.
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "app/program_run.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/safe_file.h"
#include "model/startup_defaults.h"
#include "results/disp_file.h"
#include "results/result_file.h"
#include "viewer/contour_values.h"
#include "viewer/view_state.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

// A block on the floor with a pull on its top, and a short explicit run of it.
const char* const block_model =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
    "  block blue STEEL RECT 0.1 0.1 0.4 2 2 8 0 0 0 0 0 0\n%\nboundary_condition\n"
    "  base xy inf 0 0 0 0 0 0\n%\napply_force\n  pull area z 1e4 -1 1 -1 1 0.4 0.4\n%\nEND\n";
const char* const block_analysis =
    "block explicit\nd_time 1e-7\nend_time 2e-6\noutput_frequency 5\nC_alfa 0.0\n"
    "Gravity off\nPlastic off\nElement_contact off\nEND\n";

// The block pulled in four load steps, for the nonlinear analysis.
const char* const block_steps_model =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
    "  block blue STEEL RECT 0.1 0.1 0.4 2 2 8 0 0 0 0 0 0\n%\nboundary_condition\n"
    "  base xy inf 0 0 0 0 0 0\n%\napply_force\n  pull area x 1e5 -1 1 -1 1 0.4 0.4\n%\n"
    "step_num 4 0\niteration 20 0\nEND\n";

// The SHA-256 of a file's bytes, empty when it cannot be read.
QByteArray checksum(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void copy_bundled(const std::string& name) {
  std::filesystem::create_directories("data");
  std::filesystem::copy_file(quarzel_test::source_path("data/" + name), "data/" + name,
                             std::filesystem::copy_options::overwrite_existing);
}

double largest_displacement() {
  double largest = 0.0;
  for (int j = 0; j < 3 * point_num && j < static_cast<int>(mode_vec.size()); j++)
    largest = std::max(largest, std::fabs(mode_vec[j]));
  return largest;
}

bool is_magenta(QRgb c) {
  return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) > 200;
}

int magenta_pixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++) n += is_magenta(image.pixel(x, y));
  return n;
}

bool is_background(QRgb c) {
  const int bg = 230;  // clear colour 0.9
  return std::abs(qRed(c) - bg) <= 8 && std::abs(qGreen(c) - bg) <= 8 &&
         std::abs(qBlue(c) - bg) <= 8;
}

// Pixels drawn in the share (x, y, width, height) of the image.
int drawn_in(const QImage& im, double x, double y, double width, double height) {
  const QRect r(int(x * im.width()), int(y * im.height()), int(width * im.width()),
                int(height * im.height()));
  int n = 0;
  for (int row = r.top(); row <= r.bottom(); row++)
    for (int col = r.left(); col <= r.right(); col++) n += !is_background(im.pixel(col, row));
  return n;
}

// The colour bar's labels and the title line's corner.
int bar_labels(const QImage& im) {
  return drawn_in(im, 0.91, 0.1, 0.08, 0.8);
}
int title_corner(const QImage& im) {
  return drawn_in(im, 0.1, 0.88, 0.3, 0.1);
}

}  // namespace

class WindowOutcomesTest : public QObject {
  Q_OBJECT

 private:
  MainWindow* window_ = nullptr;

  // The menu command with this text, mnemonic marks left out.
  QAction* action(const QString& text) {
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }

  void wait_for_command() { QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 120000); }

  void run(const QString& command) {
    StdoutCapture quiet;
    QAction* a = action(command);
    QVERIFY2(a, qPrintable(command));
    a->trigger();
    wait_for_command();
  }

  void open_model(const std::string& path) {
    StdoutCapture quiet;
    window_->openModelFile(QString::fromStdString(path));
    wait_for_command();
  }

  QImage grab() { return window_->view()->grabFramebuffer(); }
  // The view with the Messages pane closed, so that two pictures have one size.
  QImage picture() {
    window_->messagesDock()->hide();
    QTest::qWait(50);
    return grab();
  }
  QSpinBox* anime_box() { return window_->findChildren<QSpinBox*>()[0]; }
  void close_failure_dialog() {
    if (window_->failureDialog()) window_->failureDialog()->close();
    QTRY_VERIFY(!window_->failureDialog());
  }

 private slots:
  void initTestCase() {
    std::ofstream("block.txt") << block_model;
    std::ofstream("block.ana") << block_analysis;
    StdoutCapture quiet;
    window_ = new MainWindow;
    window_->resize(800, 600);
    QVERIFY(viewer_test::show_and_wait(window_));
  }
  void cleanupTestCase() { delete window_; }

  // In a window that has run nothing yet, Open Disp. File shows the history on its last frame,
  // with its contour, title and colour bar, and Play steps through it.
  void a_history_opened_first_thing_is_shown_and_plays_back() {
    // Before any result there is no title and no colour bar (no "Mode1___0.00[Hz]").
    const QImage start = grab();
    QCOMPARE(QString::fromStdString(title_text(model_store)), QString());
    QCOMPARE(bar_labels(start), 0);
    QCOMPARE(title_corner(start), 0);
    const quarzel_test::ProgramRun batch =
        quarzel_test::run_quarzel({"--batch", "explicit", "block.txt"});
    QCOMPARE(batch.status, 0);
    QVERIFY(std::filesystem::exists("log/disp_block.txt"));
    open_model("block.txt");
    const QImage model_only = grab();
    QCOMPARE(bar_labels(model_only), 0);
    {
      StdoutCapture quiet;
      window_->openDispFile("log/disp_block.txt");
    }
    QCOMPARE(window_->statusState(), QString("read disp_block.txt (5 frames)"));
    QCOMPARE(mode_num, 5);
    QCOMPARE(i_anime, 5);
    QCOMPARE(anime_box()->value(), 5);
    QVERIFY(QString::fromStdString(title_text(model_store)).contains("step 5/5"));
    const QImage shown = grab();
    QVERIFY(bar_labels(shown) > 0);
    QVERIFY(title_corner(shown) > 0);
    QVERIFY(shown != model_only);
    // Play from the last frame starts again at the first; each tick shows the next.
    action("Play")->trigger();
    QCOMPARE(i_anime, 1);
    QList<int> frames;
    for (int k = 0; k < 5; k++) {
      window_->view()->advanceGears();
      frames << anime_box()->value();
    }
    QCOMPARE(frames, QList<int>({2, 3, 4, 5, 5}));
    // Looped, the playback goes on from the first frame after the last.
    action("Loop")->trigger();
    action("Play")->trigger();
    frames.clear();
    for (int k = 0; k < 6; k++) {
      window_->view()->advanceGears();
      frames << i_anime;
    }
    QCOMPARE(frames, QList<int>({2, 3, 4, 5, 1, 2}));
    action("Play")->trigger();  // pause
    QVERIFY(!window_->view()->animating());
    action("Loop")->trigger();
  }

  // A nonlinear run ends on its last load step, the Anime Frame box with it, and its steps play
  // back at the speed chosen on the tool bar.
  void a_nonlinear_run_shows_its_last_step_and_plays_at_the_chosen_speed() {
    std::ofstream("steps.txt") << block_steps_model;
    open_model("steps.txt");
    run("Nonlinear Static");
    QVERIFY2(window_->statusState().startsWith("Nonlinear Static finished"),
             qPrintable(window_->statusState()));
    QCOMPARE(mode_num, 4);
    QCOMPARE(i_anime, 4);
    QCOMPARE(anime_box()->value(), 4);
    QVERIFY(QString::fromStdString(title_text(model_store)).contains("step 4/4"));
    const QImage last = picture();
    QVERIFY(bar_labels(last) > 0);
    // The last step is the most bent: stepping back to the first changes the picture.
    anime_box()->setValue(1);
    QCOMPARE(i_anime, 1);
    QVERIFY(QString::fromStdString(title_text(model_store)).contains("step 1/4"));
    QVERIFY(picture() != last);
    // The speed box sets how fast the frames follow each other.
    QComboBox* speed = window_->findChild<QComboBox*>();
    QVERIFY(speed);
    QCOMPARE(window_->view()->playbackSpeed(), 1.0);
    speed->setCurrentIndex(speed->findText("4x"));
    QCOMPARE(window_->view()->playbackSpeed(), 4.0);
    action("Play")->trigger();
    QVERIFY(window_->view()->animating());
    QTRY_COMPARE_WITH_TIMEOUT(anime_box()->value(), 4, 5000);
    QTRY_VERIFY(!window_->view()->animating());  // unlooped, it stops on the last step
    speed->setCurrentIndex(speed->findText("1x"));
    QCOMPARE(window_->view()->playbackSpeed(), 1.0);
  }

  // A real-time run shows its frames with their contour and step title, a progress bar and
  // Cancel, and says when it has finished; Esc (the Cancel command) stops the next one and puts
  // the store back.
  void a_real_time_run_shows_its_progress_and_its_end() {
    open_model("block.txt");
    window_->view()->setRealtimePause(20);
    StdoutCapture quiet;
    action("Explicit(Real Time)")->trigger();
    QVERIFY(window_->statusState().startsWith("running Explicit(Real Time)"));
    QVERIFY(window_->findChild<QProgressBar*>()->isVisible());
    QVERIFY(window_->findChild<QPushButton*>("cancel")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window_->statusState().startsWith("Explicit(Real Time) finished in"),
                             120000);
    QVERIFY(!window_->findChild<QProgressBar*>()->isVisible());
    QCOMPARE(i_anime, mode_num);
    QCOMPARE(anime_box()->value(), mode_num);
    QVERIFY(QString::fromStdString(title_text(model_store))
                .contains(QString("step %1/%1").arg(mode_num)));
    QVERIFY(bar_labels(grab()) > 0);
    const std::vector<double> result = mode_vec;
    QAction* cancel = action("Cancel");
    QCOMPARE(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
    window_->view()->setRealtimePause(100);
    action("Explicit(Real Time)")->trigger();
    cancel->trigger();
    QCOMPARE(realtime_mode, 0);
    QCOMPARE(window_->statusState(), QString("Explicit(Real Time) cancelled"));
    QVERIFY(mode_vec == result);
    QVERIFY(FolderLock("log").held);  // the run let go of log/
    QVERIFY(action("Static")->isEnabled());
    // Esc on a model just opened: the view is as before the run, with no result title, colour
    // bar or history, and the Anime Frame box on the frame shown.
    open_model("block.txt");
    const QImage opened = picture();
    // The suite's window tests share one display: take the focus back until the window has it.
    QTRY_VERIFY_WITH_TIMEOUT((window_->activateWindow(), window_->isActiveWindow()), 120000);
    action("Explicit(Real Time)")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(ti_current >= 2, 120000);  // the set-up may wait for a busy machine
    QVERIFY(window_->historyDock()->table().row_count() > 0);
    QTest::keyClick(window_->view(), Qt::Key_Escape);
    QCOMPARE(window_->statusState(), QString("Explicit(Real Time) cancelled"));
    QCOMPARE(QString::fromStdString(title_text(model_store)), QString());
    QCOMPARE(anime_box()->value(), i_anime);
    QCOMPARE(window_->historyDock()->table().row_count(), size_t(0));
    QVERIFY(!action("Play")->isEnabled());
    QCOMPARE(picture(), opened);
    window_->view()->setRealtimePause(20);
  }

  // A file that is not a result or a history is refused in the window, which goes on showing
  // what it showed.
  void a_wrong_result_or_history_file_is_reported_and_changes_nothing() {
    open_model("block.txt");
    run("Static");
    const QImage before = picture();
    const std::string title = title_text(model_store);
    for (int dialog = 0; dialog < 4; dialog++) {
      // A model file in place of a result, and a file that is not there.
      const QString file = dialog < 2 ? "block.txt" : "log/no_such_file.txt";
      {
        StdoutCapture quiet;
        if (dialog % 2 == 0)
          window_->openResultFile(file);
        else
          window_->openDispFile(file);
      }
      const QString name = dialog % 2 == 0 ? "Open Result File" : "Open Disp. File";
      QCOMPARE(window_->statusState(), name + " failed");
      QVERIFY2(
          window_->statusMessage().contains(dialog < 2 ? "block.txt, line" : "FILE OPEN ERROR"),
          qPrintable(window_->statusMessage()));
      QVERIFY(window_->failureDialog());
      QVERIFY(window_->failureDialog()->text().startsWith(file + " could not be read."));
      close_failure_dialog();
      QCOMPARE(title_text(model_store), title);
      QCOMPARE(picture(), before);
    }
  }

  void vtk_export_reports_where_it_wrote_or_why_it_could_not() {
    open_model("block.txt");
    run("Static");
    {
      StdoutCapture quiet;
      window_->exportVtk("vtk_out");
    }
    QCOMPARE(window_->statusState(), QString("exported to vtk_out"));
    QVERIFY(std::filesystem::exists("vtk_out/block.pvd"));
    {
      StdoutCapture quiet;
      window_->exportVtk("block.txt/vtk");  // under a file: no folder can be made there
    }
    QCOMPARE(window_->statusState(), QString("Export VTK failed"));
    QVERIFY(window_->statusMessage().contains("cannot be created"));
    QVERIFY(window_->messages().size() >= 1);
    close_failure_dialog();
  }

  // A file that is no model, or a model with an error, is not loaded: the status says so with
  // the first error, the Messages pane lists it marked, and the window keeps the model it had,
  // its name in the title and its picture.
  void a_malformed_model_is_not_loaded() {
    struct Case {
      const char* text;
      const char* first_error;
    };
    const Case cases[] = {
        {"Lorem ipsum dolor sit amet,\nconsectetur adipiscing elit.\n", "defines no part"},
        {"material_info\n  STEEL 7800 abc 0.3\n%\npart_info\n"
         "  b blue STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0\n%\nEND\n",
         "E \"abc\" is 0.000e+00"},
        {"part_info\n  b blue STEEL RECT 1 1 1 1 1\n%\nEND\n", "part_info record 1 (b)"},
        {"", "defines no part"},
    };
    open_model("block.txt");
    const QString title = window_->windowTitle();
    const int elements = element_num;
    const QImage before = picture();
    for (const Case& c : cases) {
      std::ofstream("bad.txt") << c.text;
      open_model("bad.txt");
      QCOMPARE(window_->statusState(), QString("load failed"));
      QVERIFY2(window_->statusMessage().contains(c.first_error),
               qPrintable(window_->statusMessage()));
      QVERIFY(window_->statusMessage().startsWith("ERROR"));
      QCOMPARE(window_->windowTitle(), title);
      QCOMPARE(window_->statusModel(), QString("block.txt"));
      QCOMPARE(std::string(model_file_name), std::string("block.txt"));
      QCOMPARE(element_num, elements);
      QVERIFY(window_->messagesDock()->isVisible());
      const LogModel* pane = window_->messagesDock()->model();
      bool marked = false;
      for (int row = 0; row < pane->rowCount(); row++)
        marked = marked || (pane->lineAt(row).level == LogLevel::error &&
                            QString::fromStdString(pane->lineAt(row).text).contains(c.first_error));
      QVERIFY(marked);
      close_failure_dialog();
      QCOMPARE(picture(), before);
    }
    // A model named on the command line that cannot be read leaves the title without a name.
    StdoutCapture quiet;
    // The fixture's window draws a copy while the second window's worker holds the store.
    ModelStore held = model_store;
    window_->view()->drawFrom(held);
    MainWindow second(nullptr, "no_such_model.txt");
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QTRY_VERIFY(second.statusState().startsWith("load failed"));
    window_->view()->drawFrom(model_store);
    QVERIFY(!second.windowTitle().contains("no_such_model"));
    QCOMPARE(second.statusModel(), QString("no model"));
    if (second.failureDialog()) second.failureDialog()->close();
  }

  // Keys for the frequent commands, the last analysis again, and no Analysis before a model.
  void the_frequent_commands_have_keys_and_analysis_waits_for_a_model() {
    QCOMPARE(action("Open Model File")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(action("Save Image...")->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(action("Run Last Analysis")->shortcut(), QKeySequence(Qt::Key_F5));
    open_model("block.txt");
    run("Static");
    const QString first_run = window_->statusState();
    QVERIFY(first_run.startsWith("Static finished"));
    {
      StdoutCapture quiet;
      action("Run Last Analysis")->trigger();
      QVERIFY(window_->commandRunning());
      wait_for_command();
    }
    QVERIFY(window_->statusState().startsWith("Static finished"));
    // Before any model the Analysis menu is off, and its commands say why they do nothing.
    set_start_store();
    MainWindow fresh;
    QVERIFY(!fresh.analysisMenu()->isEnabled());
    // F5 before any analysis says what to do.
    for (QAction* a : fresh.findChildren<QAction*>())
      if (a->text().remove('&') == "Run Last Analysis") a->trigger();
    QCOMPARE(fresh.statusState(), QString("no analysis run yet"));
    fresh.analysisAction(0)->trigger();
    QVERIFY(!fresh.commandRunning());
    QCOMPARE(fresh.statusState(), QString("no model loaded"));
  }

  // Disp. Mag. of the cantilever's static result is the length of the displacement: its largest
  // value is the largest sqrt(ux² + uy² + uz²) over the nodes, well below |ux| + |uy| + |uz|.
  void displacement_magnitude_is_the_length() {
    copy_bundled("cantilever.txt");
    open_model("data/cantilever.txt");
    run("Static");
    action("Disp. Mag.")->trigger();
    QCOMPARE(QString::fromStdString(title_text(model_store)), QString("Displacement Mag."));
    double length = 0.0, sum = 0.0;
    for (int n = 0; n < point_num; n++) {
      const double* u = &mode_vec[3 * n];
      length = std::max(length, std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]));
      sum = std::max(sum, std::fabs(u[0]) + std::fabs(u[1]) + std::fabs(u[2]));
    }
    ContourFrame frame;
    compute_contour_frame(model_store, 1.0, frame);
    QVERIFY(std::fabs(frame.range.max - length) <= 1e-12 * length);
    QVERIFY(sum > 1.01 * length);
    QVERIFY(bar_labels(picture()) > 0);
    action("Mises Stress")->trigger();
  }

  // On a narrow range (Mises stress about the yield stress) the colour bar's neighbouring
  // labels read differently: their pictures differ.
  void legend_labels_of_a_narrow_range_differ() {
    open_model("block.txt");
    run("Static");
    for (int n = 0; n < point_num; n++)
      mode_vec[3 * point_num + 3 * n] = 2.25e8 + 1e7 * n / (point_num - 1);  // Mises
    const QImage image = picture();
    const int w = image.width(), h = image.height();
    auto label = [&](int k) {
      const int baseline = static_cast<int>(h - (10 + 4 * k) / 100.0 * h);
      return image.copy(QRect(int(0.909 * w), baseline - 9, w - int(0.909 * w), 10));
    };
    for (int k = 1; k <= 20; k++)
      QVERIFY2(label(k) != label(k - 1), qPrintable(QString("labels %1 and %2").arg(k - 1).arg(k)));
  }

  // A run refused because another analysis holds log/, and an explicit run (which writes no
  // result file), leave the result file of the earlier static run byte for byte.
  void earlier_result_file_survives_refused_and_explicit_runs() {
    open_model("block.txt");
    run("Static");
    QVERIFY(window_->statusState().startsWith("Static finished"));
    const std::string result = result_file_path(model_file_name);
    const QByteArray before = checksum(result);
    QVERIFY(!before.isEmpty());
    {
      StdoutCapture quiet;
      const FolderLock other("log");
      QVERIFY(other.held);
      run("Static");
    }
    QCOMPARE(window_->statusState(), QString("Static failed"));
    QVERIFY(window_->statusMessage().contains("in use by another analysis"));
    window_->failureDialog()->close();
    QCOMPARE(checksum(result), before);
    run("Explicit");
    QVERIFY(window_->statusState().startsWith("Explicit finished"));
    // The view shows the run's last frame, and the Anime Frame box says which.
    QCOMPARE(anime_box()->value(), mode_num);
    QVERIFY(QString::fromStdString(title_text(model_store))
                .contains(QString("step %1/%1").arg(mode_num)));
    QVERIFY(std::filesystem::exists("log/disp_block.txt"));
    QCOMPARE(checksum(result), before);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("log"))
      if (e.path().filename().string().find("result_block.txt") != std::string::npos)
        left.push_back(e.path().filename().string());
    QCOMPARE(left, std::vector<std::string>({"result_block.txt"}));  // no copy left beside it
  }

  // A result file brings its own mesh: the window names it, and runs no analysis on it until a
  // model is loaded again, which would write the other model's mesh under this model's name.
  void a_result_file_is_shown_under_its_own_name_and_not_analysed() {
    copy_bundled("cantilever.txt");
    open_model("data/cantilever.txt");
    run("Static");
    open_model("block.txt");
    run("Static");
    const std::string block_result = result_file_path(model_file_name);
    const QByteArray before = checksum(block_result);
    {
      StdoutCapture quiet;
      window_->openResultFile("log/result_cantilever.txt");
    }
    QCOMPARE(window_->statusState(), QString("read result_cantilever.txt"));
    QVERIFY(window_->windowTitle().startsWith("result_cantilever.txt - "));
    QCOMPARE(window_->statusModel(), QString("log/result_cantilever.txt"));
    QVERIFY(!window_->analysisMenu()->isEnabled());
    {
      StdoutCapture quiet;
      action("Run Last Analysis")->trigger();
    }
    QVERIFY(!window_->commandRunning());
    QCOMPARE(window_->statusState(), QString("no model loaded"));
    QCOMPARE(checksum(block_result), before);
    {
      StdoutCapture quiet;
      action("Update Model")->trigger();
      wait_for_command();
    }
    QCOMPARE(window_->statusState(), QString("loaded"));
    QVERIFY(window_->windowTitle().startsWith("block.txt - "));
    QVERIFY(window_->analysisMenu()->isEnabled());
  }

  // Open the cantilever, then its eigen model, which has no loads: Static on it gives no
  // displacement, as the batch run does, and no force arrow is drawn.
  void the_next_model_has_no_record_of_the_previous_one() {
    for (const char* name : {"cantilever.txt", "cantilever_eigen.txt", "gallery_cyli.txt",
                             "buckle_pipe_plastic2_v207.txt", "buckle_pipe_plastic2_v207.ana"})
      copy_bundled(name);
    open_model("data/cantilever.txt");
    QVERIFY(force_num > 0);
    open_model("data/cantilever_eigen.txt");
    QCOMPARE(window_->statusState(), QString("loaded"));
    QCOMPARE(force_num, 0);
    QCOMPARE(mode_num, 4);
    run("Static");
    QVERIFY(window_->statusState().startsWith("Static finished"));
    QCOMPARE(largest_displacement(), 0.0);
    action("Node")->trigger();  // the node markers share the arrows' magenta
    QCOMPARE(magenta_pixels(window_->view()->grabFramebuffer()), 0);
    // A model without an apply_force section after one with nine loads.
    open_model("data/buckle_pipe_plastic2_v207.txt");
    QVERIFY(rigid_wall_num > 0);
    QCOMPARE(plastic_analysis, 1);
    open_model("data/gallery_cyli.txt");
    QCOMPARE(force_num, 0);
    QCOMPARE(magenta_pixels(window_->view()->grabFramebuffer()), 0);
    // An .ana without a RIGID_WALL section or a Plastic line after the pipe's.
    std::ofstream("data/gallery_cyli.ana") << "gallery explicit\nd_time 1e-7\nend_time 1e-6\n"
                                              "output_frequency 5\nEND\n";
    open_model("data/buckle_pipe_plastic2_v207.txt");
    open_model("data/gallery_cyli.txt");
    QCOMPARE(rigid_wall_num, 0);
    QCOMPARE(plastic_analysis, 0);
    QCOMPARE(output_frequency, 5);
    action("Node")->trigger();
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<WindowOutcomesTest>(argc, argv);
}

#include "test_window_outcomes.moc"
