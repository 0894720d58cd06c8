// The window as a user meets it: every load framed, the standard navigation, the status bar
// and Messages, a failed analysis, load arrows, and Save Image.
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "app/session_log.h"
#include "model/model_store.h"
#include "model/node_directions.h"
#include "viewer/contour_values.h"
#include "viewer/force_arrow.h"
#include "viewer/view_fit.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

bool is_background(QRgb c) {
  const int bg = 230;  // clear colour 0.9
  return std::abs(qRed(c) - bg) <= 8 && std::abs(qGreen(c) - bg) <= 8 &&
         std::abs(qBlue(c) - bg) <= 8;
}

// Pixel rectangle of everything drawn.
QRect drawn_rect(const QImage& image) {
  int x0 = image.width(), x1 = -1, y0 = image.height(), y1 = -1;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if (!is_background(image.pixel(x, y))) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Pixels drawn in the middle row of the view: the model's width where the zoom centre is.
int middle_row_width(const QImage& image) {
  int n = 0;
  for (int x = 0; x < image.width(); x++) n += !is_background(image.pixel(x, image.height() / 2));
  return n;
}

// Normalised device coordinates of model point p under the camera of the view: perspective of
// 30 degrees, eye at (0, 0, max_length), then view_shift, the trackball turn and the node-box
// centre to the origin.
bool inside_view(const double p[3], double aspect) {
  double d[3], e[3];
  for (int c = 0; c < 3; c++) d[c] = p[c] - 0.5 * (size_info[c] + size_info[3 + c]);
  for (int r = 0; r < 3; r++)
    e[r] = trackball.matrix[r] * d[0] + trackball.matrix[4 + r] * d[1] +
           trackball.matrix[8 + r] * d[2] + view_shift[r];
  e[2] -= max_length;
  const double f = 1.0 / std::tan(15.0 * M_PI / 180.0);
  if (-e[2] <= max_length / 100.0) return false;
  const double x = f / aspect * e[0] / -e[2], y = f * e[1] / -e[2];
  return std::fabs(x) <= 1.0 && std::fabs(y) <= 1.0;
}

// The model's bounding box: the corners of the node box.
bool box_inside_view(double aspect) {
  const double* box = size_info;
  for (int k = 0; k < 8; k++) {
    const double p[3] = {k & 1 ? box[3] : box[0], k & 2 ? box[4] : box[1], k & 4 ? box[5] : box[2]};
    if (!inside_view(p, aspect)) return false;
  }
  return true;
}

const char* const supported_block =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\nparameter\n  mm 0.001\n%\npart_info\n"
    "  block blue STEEL RECT 0.2 0.2 1 2 2 5 0 0 0 0 0 0\n%\nboundary_condition\n"
    "  base xy inf 0 0 0 0 0 0\n%\napply_force\n  tip area x 1000 -1 1 -1 1 1 1\n%\nEND\n";

}  // namespace

class WindowUsabilityTest : public QObject {
  Q_OBJECT

 private:
  MainWindow* window_ = nullptr;

  QImage grab() { return window_->view()->grabFramebuffer(); }

  // The command with this text, mnemonic marks left out.
  QAction* view_action(const char* text) {
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }

  // Commands run on a worker thread: wait for the window to show the outcome.
  void wait_for_command() { QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 60000); }

  void open_model(const std::string& path) {
    StdoutCapture quiet;
    window_->openModelFile(QString::fromStdString(path));
    wait_for_command();
  }

  void run_static() {
    StdoutCapture quiet;
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text().remove('&') == "Static") a->trigger();
    wait_for_command();
  }

  // The whole drawn box inside the view, and the model filling it in one direction at least
  // (a slender bar framed whole cannot cover a fixed share of the view's area).
  void verify_framed(const QImage& image, const std::string& what) {
    QVERIFY2(box_inside_view(window_->view()->aspect()), what.c_str());
    const QRect r = drawn_rect(image);
    const double fill =
        std::max(double(r.width()) / image.width(), double(r.height()) / image.height());
    QVERIFY2(fill >= 0.6,
             qPrintable(QString("%1: the model spans %2 of the view").arg(what.c_str()).arg(fill)));
    QVERIFY2(r.left() > 0 && r.top() > 0 && r.right() < image.width() - 1 &&
                 r.bottom() < image.height() - 1,
             what.c_str());
  }

 private slots:
  void initTestCase() {
    StdoutCapture quiet;
    window_ = new MainWindow;
    window_->resize(800, 600);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QTRY_VERIFY(window_->view()->isValid());
    window_->viewAction(15)->trigger();  // no information line: only the model is measured
    grab();
  }
  void cleanupTestCase() { delete window_; }

  void the_view_has_the_keyboard_focus_at_start() {
    // The window's focus widget (the one that gets the keys whenever the window is active).
    QCOMPARE(window_->focusWidget(), static_cast<QWidget*>(window_->view()));
  }

  void every_bundled_model_opens_framed() {
    QCOMPARE(view_fem_info, 0);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(quarzel_test::source_path("data")))
      if (e.path().extension() == ".txt") names.push_back("data/" + e.path().filename().string());
    std::sort(names.begin(), names.end());
    QVERIFY(names.size() >= 16);
    quarzel_test::InSourceTree here;
    for (const std::string& name : names) {
      open_model(name);
      QCOMPARE(window_->statusState(), QString("loaded"));
      QCOMPARE(window_->statusModel(), QString::fromStdString(name));
      QVERIFY(window_->windowTitle().startsWith(
          QString::fromStdString(std::filesystem::path(name).filename().string())));
      verify_framed(grab(), name);
    }
    // A small model after a large one is framed for its own size.
    open_model("data/buckle_pipe_plastic2_v207.txt");
    grab();
    open_model("data/stl_cube.txt");
    verify_framed(grab(), "the small model after the large one");
  }

  void wheel_zooms_middle_drag_pans_and_f_frames_again() {
    {
      quarzel_test::InSourceTree here;
      open_model("data/cantilever.txt");
    }
    GLWidget* view = window_->view();
    const QImage framed = grab();
    const int width_before = middle_row_width(framed);
    const QPoint centre(view->width() / 2, view->height() / 2);
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QVERIFY(width_before > 0);
    QVERIFY(middle_row_width(grab()) > width_before);

    // A middle drag pans whatever the left-drag mode is.
    QTest::keyClick(window_, Qt::Key_R);
    const double x_before = view_shift[0];
    const double pixel = pixel_size_at_centre(max_length, view_shift, view->height());
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(80, 0)),
                     view->mapToGlobal(QPointF(centre + QPoint(80, 0))), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, centre + QPoint(80, 0));
    QVERIFY(std::fabs(view_shift[0] - x_before - 80 * pixel) < 1e-12);  // with the cursor

    // A turn, then F frames the model again from the new direction.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(view, centre + QPoint(90, 40));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(90, 40));
    QTest::keyClick(window_, Qt::Key_T);
    // Through the actions: a shortcut needs the active window, which parallel window tests on
    // one display take from each other; the bindings are checked below.
    view_action("Fit View")->trigger();
    verify_framed(grab(), "after F");

    // The directions set the turn and fit; Reset View is the camera of a load.
    view_action("Right")->trigger();
    const QImage from_right = grab();
    verify_framed(from_right, "from the right");
    QVERIFY(std::fabs(trackball.matrix[2] - 1.0) < 1e-12);  // x points at the viewer
    view_action("Reset View")->trigger();
    QCOMPARE(view_action("Fit View")->shortcuts(),
             QList<QKeySequence>({QKeySequence(Qt::Key_F), QKeySequence(Qt::Key_Home)}));
    const char* const directions[] = {"Front", "Back", "Left", "Right", "Top", "Bottom", "Iso"};
    for (int k = 0; k < 7; k++)
      QCOMPARE(view_action(directions[k])->shortcut(), QKeySequence(QString::number(k + 1)));
    // Reset View after a zoom into the pipe's crushing wall frames the whole model again from
    // three-quarters: the wall does not fill the view.
    {
      quarzel_test::InSourceTree here;
      open_model("data/buckle_pipe_plastic2_v207.txt");
    }
    view_shift[2] = 0.9 * max_length;
    view_action("Reset View")->trigger();
    verify_framed(grab(), "after Reset View");
    const Quat iso = view_direction_turn(ViewDirection::iso);
    QVERIFY(std::fabs(trackball.current.w - iso.w) < 1e-12 &&
            std::fabs(trackball.current.x - iso.x) < 1e-12);
  }

  void a_failed_analysis_is_reported_and_leaves_no_result_labels() {
    std::ofstream("block.txt") << supported_block;
    open_model("block.txt");
    run_static();
    QVERIFY(window_->statusState().startsWith("Static finished in "));
    QCOMPARE(QString::fromStdString(title_text(model_store)), QString("Mises Stress"));
    const QImage solved = grab();
    // Without its support the block is a mechanism: the same command now fails.
    bc_num = 0;
    run_static();
    QCOMPARE(window_->statusState(), QString("Static failed"));
    QVERIFY(window_->statusMessage().contains("not supported"));  // the first error
    // The button before the pane counts the session's errors.
    QVERIFY(window_->statusCount().startsWith(
        QString("%1 error").arg(window_->sessionLog()->count(LogLevel::error))));
    QVERIFY(window_->messages().size() >= 1);
    QVERIFY(window_->messages().join('\n').contains("singular"));
    QVERIFY(window_->messagesDock()->isVisible());
    QVERIFY(window_->failureDialog());
    QVERIFY(window_->failureDialog()->text().contains("singular"));
    window_->failureDialog()->close();
    QTRY_VERIFY(!window_->failureDialog());
    QCOMPARE(QString::fromStdString(title_text(model_store)), QString());
    // The title line's corner and the colour bar's column hold no label any more.
    const QImage failed = grab();
    // Pixels drawn in the share (x, y, width, height) of the image.
    auto drawn_in = [](const QImage& im, double x, double y, double width, double height) {
      const int w = im.width(), h = im.height();
      const QRect r(int(x * w), int(y * h), int(width * w), int(height * h));
      int n = 0;
      for (int row = r.top(); row <= r.bottom(); row++)
        for (int col = r.left(); col <= r.right(); col++) n += !is_background(im.pixel(col, row));
      return n;
    };
    const auto title_corner = [&](const QImage& im) { return drawn_in(im, 0.1, 0.88, 0.3, 0.1); };
    const auto bar_labels = [&](const QImage& im) { return drawn_in(im, 0.91, 0.1, 0.08, 0.8); };
    QVERIFY(title_corner(solved) > 0);
    QVERIFY(bar_labels(solved) > 0);
    QCOMPARE(title_corner(failed), 0);
    QCOMPARE(bar_labels(failed), 0);
  }

  void a_push_down_on_the_top_face_draws_its_head_below_its_tail() {
    viewer_test::fill_block_model(2, 2, 2, 1.0, 1.0, 1.0, 2, 1);
    {
      StdoutCapture quiet;
      fem_node_n_dir();
    }
    ApplyForce f{};
    f.type = ForceType::node;
    f.dir = 1;
    f.value = -50.0;
    f.node = 1 + 3 * 2 + 9 * 1;  // node (i, j, k) = (1, 2, 1): the middle of the top face y = 1
    const double at[3] = {0.5, 1.0, 0.5};
    std::copy(at, at + 3, f.point);
    force = {f};
    force_num = 1;
    ForceArrow a;
    QVERIFY(force_arrow(model_store, f, a));
    QCOMPARE(a.head[1], 1.0);                      // a push ends on the surface
    QCOMPARE(a.tail[1], 1.0 + max_length / 10.0);  // from the outward side
    // A pull starts on the surface.
    f.value = 50.0;
    QVERIFY(force_arrow(model_store, f, a));
    QCOMPARE(a.tail[1], 1.0);
    QCOMPARE(a.head[1], 1.0 + max_length / 10.0);

    // In the picture, seen from the front, the four head lines spread left of the shaft only
    // at the head (the label runs to the right of its base).
    force[0].value = -50.0;
    for (int i = 0; i < view_toggle_num; i++) *view_toggle(i) = i == 8;  // forces only
    result_shown = 1;
    window_->messagesDock()->hide();  // the whole height for the view: the head is a few pixels
    QTest::qWait(50);
    window_->view()->requestFit(view_direction_turn(ViewDirection::front));
    const QImage image = grab();
    for (int i = 0; i < view_toggle_num; i++)
      *view_toggle(i) = window_->viewAction(i)->isChecked() ? 1 : 0;
    const QPoint tail = viewer_test::project_unrotated(a.head, image.width(), image.height());
    const QPoint base = viewer_test::project_unrotated(at, image.width(), image.height());
    auto magenta = [&](int x, int y) {
      const QRgb c = image.pixel(x, y);
      return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) > 200;
    };
    long long head_rows = 0, count = 0;
    for (int y = 0; y < image.height(); y++)
      for (int x = 0; x < base.x() - 2; x++)
        if (magenta(x, y)) head_rows += y, count++;
    QVERIFY(count > 0);
    const double head_row = double(head_rows) / count;
    QVERIFY2(std::fabs(head_row - base.y()) < std::fabs(head_row - tail.y()),
             qPrintable(QString("head at row %1, surface %2, tail %3")
                            .arg(head_row)
                            .arg(base.y())
                            .arg(tail.y())));
    QVERIFY(tail.y() < base.y());  // the tail above the surface
  }

  // A model close enough to fill the whole view leaves the colour bar and its labels on top,
  // and lit part colours facing away from the light keep their colour.
  void overlays_lie_over_the_model_and_unlit_sides_keep_their_colour() {
    window_->messagesDock()->hide();
    viewer_test::fill_block_model(4, 4, 4, 1.0, 1.0, 1.0, 4, 6);
    for (int n = 0; n < point_num; n++) mode_vec[3 * point_num + 3 * n] = 1.0 + n;  // Mises
    ana_type = AnalysisType::linear_static;
    result_shown = 1;
    contour_type = 4;
    window_->view()->resetView();
    view_shift[2] = 0.485;  // the front face 0.015 from the eye, in front of the overlay depth
    const QImage image = grab();
    const int w = image.width(), h = image.height();
    float rgb[3];
    for (int k : {0, 10, 19}) {
      colour_map((k + 0.5) / 20.0, rgb);
      const QRgb c = image.pixel(int(0.875 * w), int(h - (12 + 4 * k) / 100.0 * h));
      QVERIFY2(std::abs(qRed(c) - rgb[0] * 255) < 40 && std::abs(qGreen(c) - rgb[1] * 255) < 40 &&
                   std::abs(qBlue(c) - rgb[2] * 255) < 40,
               qPrintable(QString("band %1: %2").arg(k).arg(c, 0, 16)));
    }
    // Light behind the model: the faces towards the eye get the ambient light only.
    contour_type = contour_part_color;
    view_shift[2] = -2.0;
    light_pos[0] = light_pos[1] = 0.5f;
    light_pos[2] = -10.0f;
    view_node = view_wire = 0;  // the face alone at the probe
    const QImage lit_away = grab();
    view_node = view_wire = 1;
    const QRgb centre = lit_away.pixel(lit_away.width() / 2, lit_away.height() / 2);
    QVERIFY2(qRed(centre) > 60 && qGreen(centre) < 20,  // the red part, not near black
             qPrintable(QString::number(centre, 16)));
    light_pos[0] = light_pos[1] = light_pos[2] = 1.0f;
    contour_type = 4;
  }

  void save_image_writes_a_png_of_the_view_size() {
    QVERIFY(window_->saveImage("view.png"));
    const QImage saved("view.png");
    QCOMPARE(saved.size(), window_->view()->grabFramebuffer().size());
    QVERIFY(!window_->saveImage("no_such_dir/view.png"));
    QVERIFY(!std::filesystem::exists("no_such_dir"));
  }

  // The console gets every byte; the window's log keeps every line, a counter only as its last
  // value, the reported problems with their severity (a line that merely says WARNING is none),
  // and the Messages pane lists them with a filter by level and text.
  void the_console_passes_through_unchanged_and_the_log_keeps_every_line() {
    const SessionLog* log = window_->sessionLog();
    QVERIFY(log->watching());
    const long long before = log->total();
    StdoutCapture out;
    std::printf("one\n  2/5\r  5/5\r\nWARNING: only printed\n");
    report_warning("WARNING: xyzzy\n");
    report_error("no END");
    std::printf("\nlast\n");
    std::fflush(stdout);
    const std::string console = out.text();
    QCOMPARE(QString::fromStdString(console),
             QString("one\n  2/5\r  5/5\r\nWARNING: only printed\nWARNING: xyzzy\nno END\nlast\n"));
    QTRY_COMPARE(log->total(), before + 6);
    std::vector<std::string> texts;
    std::vector<LogLevel> levels;
    for (long long n = before; n < log->total(); n++) {
      texts.push_back(log->lines()[n - log->first()].text);
      levels.push_back(log->lines()[n - log->first()].level);
    }
    QCOMPARE(texts, std::vector<std::string>({"one", "  5/5", "WARNING: only printed",
                                              "WARNING: xyzzy", "no END", "last"}));
    QVERIFY(levels == std::vector<LogLevel>({LogLevel::info, LogLevel::info, LogLevel::info,
                                             LogLevel::warning, LogLevel::error, LogLevel::info}));
    QCOMPARE(log->problems_since(before).size(), size_t(2));
    MessagesPane* pane = window_->messagesDock();
    pane->showLevels(false, true, true);
    pane->findText("XYZZY");
    QCOMPARE(pane->model()->rowCount(), 1);
    QCOMPARE(QString::fromStdString(pane->model()->lineAt(0).text), QString("WARNING: xyzzy"));
    pane->findText("");
    pane->showLevels(true, true, true);
    QCOMPARE(pane->model()->rowCount(), static_cast<int>(log->total() - log->first()));
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<WindowUsabilityTest>(argc, argv);
}

#include "test_window_usability.moc"
