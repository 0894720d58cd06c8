// Camera interaction of the view: panning and zooming by mouse drags, the quaternion
// trackball against independent axis-angle rotations, and what a resize keeps.
#include <cmath>
#include <tuple>

#include "viewer/gl_widget.h"
#include "viewer/trackball.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

// Rotation matrix (column-major) of angle phi about the unit axis n, by Rodrigues' formula.
void axis_angle_matrix(const double n[3], double phi, double m[16]) {
  const double c = std::cos(phi), s = std::sin(phi), t = 1 - c;
  // r is indexed [row][column], while m is stored column by column, so the loop writes r[row][col]
  // to m[4 * col + row]. Outside the 3×3 block (row == col) supplies the 1 at entry 15 and zeros
  // elsewhere.
  const double r[3][3] = {
      {t * n[0] * n[0] + c, t * n[0] * n[1] - s * n[2], t * n[0] * n[2] + s * n[1]},
      {t * n[0] * n[1] + s * n[2], t * n[1] * n[1] + c, t * n[1] * n[2] - s * n[0]},
      {t * n[0] * n[2] - s * n[1], t * n[1] * n[2] + s * n[0], t * n[2] * n[2] + c}};
  for (int col = 0; col < 4; col++)
    for (int row = 0; row < 4; row++)
      m[4 * col + row] = (row < 3 && col < 3) ? r[row][col] : (row == col);
}

void compare_matrices(const double a[16], const double b[16]) {
  // QVERIFY2 returns from this helper alone on the first bad entry; the calling test goes on and
  // is still counted as failed.
  for (int i = 0; i < 16; i++)
    QVERIFY2(std::fabs(a[i] - b[i]) < 1e-12,
             qPrintable(QString("entry %1: %2 vs %3").arg(i).arg(a[i]).arg(b[i])));
}

}  // namespace

class CameraTest : public QObject {
  Q_OBJECT

 private:
  GLWidget* view_ = nullptr;

  void drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(view_, button, Qt::NoModifier, from);
    QTest::mouseMove(view_, to);
    QTest::mouseRelease(view_, button, Qt::NoModifier, to);
  }

 private slots:
  void initTestCase() {
    view_ = new GLWidget;
    // The pixel distances in the tests rest on this size: 200 pixels across are half the width, 75
    // pixels down a quarter of the height.
    view_->resize(400, 300);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_));
    view_->grabFramebuffer();
    max_length = 2.0;
  }
  void cleanupTestCase() { delete view_; }

  // Qt Test runs this before each test function, so no pan, rotation or mode carries over.
  // Translate mode is the starting state; rotation tests switch both flags themselves.
  void init() {
    view_shift[0] = view_shift[1] = view_shift[2] = 0.0;
    trackball_reset(trackball);
    translate_mode = 1;
    rotate_mode = 0;
  }

  // A pan moves the model's centre on the screen with the cursor, pixel for pixel, at any
  // zoom; a right drag zooms by L/600 per pixel.
  void drags_pan_with_the_cursor_and_zoom() {
    struct Case {
      Qt::MouseButton button;
      QPoint from, to;
      double zoom;  // view_shift z before the drag
    };
    const Case cases[] = {
        {Qt::LeftButton, {100, 100}, {200, 100}, 0.0},
        {Qt::LeftButton, {100, 100}, {100, 160}, 0.0},
        {Qt::LeftButton, {100, 100}, {170, 60}, -3.0},
        {Qt::MiddleButton, {100, 100}, {60, 130}, 1.5},
    };
    for (int c = 0; c < 6; c++) size_info[c] = c < 3 ? -1.0 : 1.0;
    const double centre[3] = {0, 0, 0};
    for (const Case& c : cases) {
      init();
      view_shift[2] = c.zoom;
      const QPoint before = viewer_test::project_unrotated(centre, 400, 300);
      drag(c.button, c.from, c.to);
      const QPoint moved = viewer_test::project_unrotated(centre, 400, 300) - before;
      QVERIFY2(std::abs(moved.x() - (c.to - c.from).x()) <= 1 &&
                   std::abs(moved.y() - (c.to - c.from).y()) <= 1,
               qPrintable(QString("moved %1, %2").arg(moved.x()).arg(moved.y())));
      QCOMPARE(view_shift[2], c.zoom);
      const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      compare_matrices(trackball.matrix, identity);
    }
    for (const auto& [from, to, z] : {std::tuple{QPoint(100, 100), QPoint(100, 160), -0.2},
                                      std::tuple{QPoint(100, 160), QPoint(130, 100), 0.2}}) {
      init();
      drag(Qt::RightButton, from, to);
      QVERIFY(std::fabs(view_shift[2] - z) < 1e-12);
    }
  }

  // One drag length turns the model as far up and down as across: a fifth of the width.
  void vertical_and_horizontal_drags_turn_alike() {
    rotate_mode = 1;
    translate_mode = 0;
    drag(Qt::LeftButton, {100, 100}, {100, 180});  // 80 px of a 400 px wide view: 72 degrees
    double expected[16];
    const double x_axis[3] = {1, 0, 0};
    axis_angle_matrix(x_axis, 2 * M_PI * 80 / 400, expected);
    compare_matrices(trackball.matrix, expected);
  }

  void half_width_drag_turns_half_a_turn_about_the_vertical() {
    rotate_mode = 1;
    translate_mode = 0;
    // 200 of 400 pixels is u = 0.5, hence an angle of 2π · 0.5 = π about the y axis.
    drag(Qt::LeftButton, {100, 150}, {300, 150});
    double expected[16];
    const double y_axis[3] = {0, 1, 0};
    axis_angle_matrix(y_axis, M_PI, expected);
    compare_matrices(trackball.matrix, expected);
    QCOMPARE(trackball.dragging, 0);
    QCOMPARE(view_shift[0], 0.0);
  }

  void click_without_moving_changes_nothing() {
    rotate_mode = 1;
    translate_mode = 0;
    drag(Qt::LeftButton, {100, 150}, {300, 150});
    double before[16];
    std::copy(trackball.matrix, trackball.matrix + 16, before);
    // A drag of length zero has no axis, because (dv, du, 0)/a would divide by a = 0. The rotation
    // left by the first drag must come through unchanged.
    drag(Qt::LeftButton, {50, 50}, {50, 50});
    compare_matrices(trackball.matrix, before);
  }

  void drag_survives_a_mode_change_until_a_release_in_rotate_mode() {
    rotate_mode = 1;
    translate_mode = 0;
    QTest::mousePress(view_, Qt::LeftButton, Qt::NoModifier, {100, 150});
    translate_mode = 1;
    rotate_mode = 0;
    // Released in translate mode, so the trackball keeps its drag and its starting point.
    QTest::mouseRelease(view_, Qt::LeftButton, Qt::NoModifier, {150, 150});
    QCOMPARE(trackball.dragging, 1);
    rotate_mode = 1;
    translate_mode = 0;
    QTest::mouseRelease(view_, Qt::LeftButton, Qt::NoModifier, {300, 150});
    QCOMPARE(trackball.dragging, 0);
    // The release in rotate mode finished the drag begun at (100, 150): half a turn.
    QVERIFY(std::fabs(trackball.matrix[0] + 1.0) < 1e-12);
  }

  void drags_compose_as_axis_angle_rotations() {
    // Direct calls on a 400 × 300 viewport: a drag (du, dv) in units of the viewport's width
    // turns by 2π·a about (dv, du, 0)/a, applied after the rotation already there.
    Trackball tb;
    trackball_reset(tb);
    trackball_set_viewport(tb, 400, 300);
    trackball_start(tb, 0, 0);
    trackball_stop(tb, 0, 100);  // v = 0.25 (of the width): a quarter turn about x
    trackball_start(tb, 10, 10);
    trackball_stop(tb, 40, 50);  // u = 0.075, v = 0.1
    const double u = 30.0 / 400, v = 40.0 / 400, a = std::hypot(u, v);
    double first[16], second[16], product[16];
    const double x_axis[3] = {1, 0, 0}, axis[3] = {v / a, u / a, 0};
    axis_angle_matrix(x_axis, M_PI / 2, first);
    axis_angle_matrix(axis, 2 * M_PI * a, second);
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++) {
        double s = 0;
        for (int k = 0; k < 4; k++) s += second[4 * k + r] * first[4 * c + k];
        product[4 * c + r] = s;
      }
    compare_matrices(tb.matrix, product);
  }

  void resize_changes_aspect_and_scale_only() {
    rotate_mode = 1;
    translate_mode = 0;
    drag(Qt::LeftButton, {100, 150}, {150, 190});
    rotate_mode = 0;
    translate_mode = 1;
    drag(Qt::LeftButton, {100, 100}, {120, 90});
    double before[16];
    std::copy(trackball.matrix, trackball.matrix + 16, before);
    const double shift[3] = {view_shift[0], view_shift[1], view_shift[2]};
    view_->resize(500, 250);
    view_->grabFramebuffer();
    QCOMPARE(view_->aspect(), 2.0f);
    QCOMPARE(trackball.scale[0], 1.0 / 500);
    QCOMPARE(trackball.scale[1], 1.0 / 500);
    compare_matrices(trackball.matrix, before);
    for (int c = 0; c < 3; c++) QCOMPARE(view_shift[c], shift[c]);
    view_->resize(400, 300);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<CameraTest>(argc, argv);
}

#include "test_camera.moc"
