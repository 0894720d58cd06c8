// What the view puts into its framebuffer: background, colour bar, contour colours at nodes
// of known value, part colours, hidden parts, translucency, and the PNG snapshot.
#include <QImage>
#include <algorithm>
#include <cmath>

#include "app/window_main.h"
#include "model/explicit_tables.h"
#include "viewer/gl_widget.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

constexpr int width = 400, height = 300;

bool near(QRgb c, int r, int g, int b, int tol) {
  return std::abs(qRed(c) - r) <= tol && std::abs(qGreen(c) - g) <= tol &&
         std::abs(qBlue(c) - b) <= tol;
}

// A lit face shows its colour scaled by its light: with the strongest component brought back to
// 255 it is the map or part colour, and it is never darker than half of it.
bool lit_near(QRgb c, int r, int g, int b, int tol) {
  const int top = std::max({qRed(c), qGreen(c), qBlue(c)});
  if (top < 120) return false;
  const auto scaled = [top](int v) { return static_cast<int>(std::lround(255.0 * v / top)); };
  return near(qRgb(scaled(qRed(c)), scaled(qGreen(c)), scaled(qBlue(c))), r, g, b, tol);
}

QString describe(QRgb c) {
  return QString("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// A 4 × 4 × 1 block over [0, 1] × [0, 1] × [0, 0.25], part 0 the left half, part 1 the right
// half, seen from 2.5 max_length away so that it fits the view; only faces and overlays on.
void fill_scene() {
  viewer_test::fill_block_model(4, 4, 1, 1.0, 1.0, 0.25, 2);
  reset_view_controls();
  view_node = view_wire = view_axes = view_shape = view_bc = view_force = 0;
  view_text = view_contour_bar = view_fem_info = 0;
  view_shift[0] = view_shift[1] = 0.0;
  view_shift[2] = -1.5;
  trackball_reset(trackball);
}

// Pixel of the front-face point (x, y) of the block.
QPoint front(double x, double y) {
  const double p[3] = {x, y, 0.25};
  return viewer_test::project_unrotated(p, width, height);
}

}  // namespace

class RenderTest : public QObject {
  Q_OBJECT

 private:
  GLWidget* view_ = nullptr;

  QImage grab() { return view_->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

  void expect_pixel(const QImage& img, QPoint p, int r, int g, int b, int tol = 3) {
    check_pixel(img, p, r, g, b, tol, near);
  }
  // A face's colour, whatever its light.
  void expect_lit(const QImage& img, QPoint p, int r, int g, int b, int tol = 3) {
    check_pixel(img, p, r, g, b, tol, lit_near);
  }
  void check_pixel(const QImage& img, QPoint p, int r, int g, int b, int tol,
                   bool (*same)(QRgb, int, int, int, int)) {
    const QRgb c = img.pixel(p);
    QVERIFY2(same(c, r, g, b, tol),
             qPrintable(QString("pixel (%1, %2) is %3, expected (%4, %5, %6)")
                            .arg(p.x())
                            .arg(p.y())
                            .arg(describe(c))
                            .arg(r)
                            .arg(g)
                            .arg(b)));
  }

 private slots:
  void initTestCase() {
    view_ = new GLWidget;
    view_->resize(width, height);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_));
    view_->grabFramebuffer();  // first initialisation: settings and start-up defaults
  }
  void cleanupTestCase() { delete view_; }
  void init() { fill_scene(); }

  void background_is_light_grey() {
    const QImage img = grab();
    QCOMPARE(img.size(), QSize(width, height));
    expect_pixel(img, {3, 3}, 230, 230, 230, 1);
    expect_pixel(img, {width - 3, height / 2}, 230, 230, 230, 1);
  }

  void colour_bar_runs_from_blue_to_red() {
    view_contour_bar = 1;
    for (int n = 0; n < point_num; n++) mode_vec[3 * n] = 1e-9 * (1.0 + node_xyz[3 * n]);
    contour_type = 1;
    const QImage img = grab();
    const int x = static_cast<int>(0.875 * width);
    expect_pixel(img, {x, static_cast<int>(height * (1 - 0.11))}, 0, 0, 255, 30);
    expect_pixel(img, {x, static_cast<int>(height * (1 - 0.50))}, 0, 255, 0, 40);
    expect_pixel(img, {x, static_cast<int>(height * (1 - 0.89))}, 255, 0, 0, 30);
    // The outline is black down the bar's left side.
    int darkest = 255;
    for (int u = static_cast<int>(0.85 * width) - 2; u <= static_cast<int>(0.85 * width) + 2; u++)
      darkest =
          std::min(darkest, qRed(img.pixel(u, height / 2)) + qGreen(img.pixel(u, height / 2)));
    QVERIFY2(darkest < 60, qPrintable(QString::number(darkest)));
  }

  void static_contour_colours_nodes_by_their_values() {
    // Disp. x linear in x, no zero anywhere: minimum at x = 0, maximum at x = 1, so t = x.
    // The values are tiny, so the displaced mesh is where the undisplaced one is.
    for (int n = 0; n < point_num; n++) mode_vec[3 * n] = 1e-9 * (1.0 + node_xyz[3 * n]);
    contour_type = 1;
    const QImage img = grab();
    expect_lit(img, front(0.25, 0.5), 0, 255, 255, 8);   // t = 0.25 cyan
    expect_lit(img, front(0.5, 0.5), 0, 255, 0, 8);      // t = 0.5 green
    expect_lit(img, front(0.75, 0.5), 255, 255, 0, 8);   // t = 0.75 yellow
    expect_lit(img, front(0.02, 0.25), 0, 20, 255, 20);  // near t = 0 blue
  }

  // The undeformed shape is an outline: it hides nothing of the contour of its mesh, and where
  // the mesh is not drawn only its lines show.
  void shape_outline_hides_nothing() {
    // The saved part's block outline coincides with the mesh surface of the whole block.
    PartInfo shape = viewer_test::make_part("block", 1, 0, 1);
    shape.part_type = 0;
    shape.size[0] = 1.0;
    shape.size[1] = 1.0;
    shape.size[2] = 0.25;
    part_o = {shape};
    part_num_o = 1;
    view_shape = 1;
    for (int n = 0; n < point_num; n++) mode_vec[3 * n] = 1e-9 * (1.0 + node_xyz[3 * n]);
    contour_type = 1;
    QImage img = grab();
    expect_lit(img, front(0.25, 0.5), 0, 255, 255, 8);
    view_fem = 0;
    img = grab();
    expect_pixel(img, front(0.375, 0.625), 230, 230, 230, 1);
  }

  void hole_part_shows_only_its_outline() {
    PartInfo hole = viewer_test::make_part("hole", 1, 0, 1);
    copy_text(hole.color, "hole", "color");
    hole.part_type = 0;
    hole.size[0] = 1.0;
    hole.size[1] = 1.0;
    hole.size[2] = 0.25;
    part_o = {hole};
    part_num_o = 1;
    view_shape = 1;
    view_fem = 0;
    const QImage img = grab();
    expect_pixel(img, front(0.375, 0.625), 230, 230, 230, 1);
    int dark = 0;
    const QPoint corner = front(1.0, 0.5);
    for (int dx = -2; dx <= 2; dx++) dark += qRed(img.pixel(corner + QPoint(dx, 0))) < 40;
    QVERIFY(dark >= 1);
  }

  // A wall is drawn see-through over what lies behind it: the block shows through it, tinted.
  void rigid_walls_follow_time_and_the_support_toggle() {
    RigidWall wall{};
    wall.wall_type = 1;
    wall.axis = 2;
    const double region[6] = {0.6, 0.9, 0.6, 0.9, 0.3, 0.3};  // a square in front of the block
    std::copy(region, region + 6, wall.region);
    copy_text(wall.motion_expr[0], "time", "motion");
    copy_text(wall.motion_expr[1], "0", "motion");
    copy_text(wall.motion_expr[2], "0", "motion");
    rigid_wall = {wall};
    rigid_wall_num = 1;
    quarzel::time = 0.0;
    contour_type = 1;
    const double centre[3] = {0.75, 0.75, 0.3};
    const QPoint at = viewer_test::project_unrotated(centre, width, height);
    view_bc = 0;
    const QRgb bare = grab().pixel(at);
    QVERIFY(lit_near(bare, 0, 0, 255, 3));  // the blue part, behind where the wall will be
    struct Case {
      int bc, wall_toggle;
      double t;
      bool wall_seen;
    };
    const Case cases[] = {
        {1, 1, 0.0, true},
        {1, 0, 0.0, true},   // the Rigid Wall toggle draws nothing of its own
        {0, 1, 0.0, false},  // without B.C. the block shows bare
        {1, 1, 0.5, false},  // at time 0.5 the wall has moved 0.5 along x
    };
    for (const Case& c : cases) {
      view_bc = c.bc;
      view_rigid_wall = c.wall_toggle;
      quarzel::time = c.t;
      const QRgb seen = grab().pixel(at);
      QCOMPARE(seen != bare, c.wall_seen);
      if (c.wall_seen)  // tinted, and the part still shows through
        QVERIFY2(qBlue(seen) > qRed(seen) + 40 && qRed(seen) > 40, qPrintable(describe(seen)));
    }
    rigid_wall.clear();
    rigid_wall_num = 0;
    quarzel::time = 0.0;
  }

  void box_support_blends_over_the_mesh() {
    BoundaryCondition box{};
    box.kind = SupportKind::volume;
    box.axis = SupportAxis::xyz;
    const double region[6] = {0.55, 0.95, 0.55, 0.95, 0.3, 0.4};  // in front of the block
    std::copy(region, region + 6, box.value);
    contour_type = 1;
    const QPoint at = front(0.75, 0.75);
    const QRgb bare = grab().pixel(at);
    bc = {box};
    bc_num = 1;
    view_bc = 1;
    const QRgb c = grab().pixel(at);
    QVERIFY2(c != bare && qBlue(c) > 60 && qRed(c) > 40, qPrintable(describe(c)));
    bc.clear();
    bc_num = 0;
  }

  void all_zero_values_show_the_part_colours() {
    contour_type = 1;
    const QImage img = grab();
    expect_lit(img, front(0.25, 0.5), 255, 0, 0);
    expect_lit(img, front(0.75, 0.5), 0, 0, 255);
  }

  void part_colour_contour_is_lit_in_the_part_colour() {
    contour_type = 17;
    for (int n = 0; n < point_num; n++) mode_vec[3 * n] = 1e-9 * (1.0 + node_xyz[3 * n]);
    const QImage img = grab();
    const QRgb left = img.pixel(front(0.25, 0.5)), right = img.pixel(front(0.75, 0.5));
    QVERIFY2(qRed(left) > 40 && qGreen(left) < 5 && qBlue(left) < 5, qPrintable(describe(left)));
    QVERIFY2(qBlue(right) > 40 && qRed(right) < 5 && qGreen(right) < 5,
             qPrintable(describe(right)));
    // Model Trans makes it see-through too.
    model_trans = 0.5f;
    const QRgb through = grab().pixel(front(0.25, 0.5));
    QVERIFY2(through != left && qGreen(through) > 5 && qRed(through) > qGreen(through) + 40,
             qPrintable(describe(through)));
  }

  // The same scene in metres, in centimetres and ten times larger is lit alike (the light
  // stays one model size off the model whatever its size), and never near black.
  void lit_shading_does_not_depend_on_the_model_size() {
    contour_type = 17;
    QRgb colour[3];
    const double scales[3] = {1.0, 0.01, 10.0};
    for (int k = 0; k < 3; k++) {
      const double scale = scales[k];
      viewer_test::fill_block_model(4, 4, 1, scale, scale, 0.25 * scale, 2);
      view_shift[2] = -1.5 * scale;
      const double p[3] = {0.25 * scale, 0.5 * scale, 0.25 * scale};
      colour[k] = grab().pixel(viewer_test::project_unrotated(p, width, height));
      QVERIFY2(near(colour[k], qRed(colour[0]), qGreen(colour[0]), qBlue(colour[0]), 2),
               qPrintable(describe(colour[0]) + " vs " + describe(colour[k])));
    }
    QVERIFY2(qRed(colour[0]) > 140, qPrintable(describe(colour[0])));
  }

  void hidden_part_draws_nothing() {
    part[1].visible = 0;
    const QImage img = grab();
    expect_lit(img, front(0.25, 0.5), 255, 0, 0);
    expect_pixel(img, front(0.75, 0.5), 230, 230, 230, 1);
  }

  void translucent_mesh_blends_over_the_background() {
    model_trans = 0.5f;
    const QImage img = grab();
    // Inside an element's outline only the front and back faces lie on the line of sight: two
    // blends of the lit part colour over the grey background, which shows through.
    const QRgb red = img.pixel(front(0.375, 0.625)), blue = img.pixel(front(0.625, 0.625));
    QVERIFY2(qRed(red) > qGreen(red) + 80 && qGreen(red) > 30 && qGreen(red) == qBlue(red),
             qPrintable(describe(red)));
    QVERIFY2(qBlue(blue) > qGreen(blue) + 80 && qGreen(blue) > 30 && qGreen(blue) == qRed(blue),
             qPrintable(describe(blue)));
  }

  void wire_and_nodes_are_drawn_black_and_magenta() {
    view_wire = 1;
    QImage img = grab();
    expect_pixel(img, front(0.5, 0.375), 0, 0, 0, 10);  // the edge at x = 0.5 on the front face
    view_wire = 0;
    view_node = 1;
    img = grab();
    // A marker of at least one pixel at the projected node; the face colour surrounds it.
    const QPoint node = front(0.5, 0.5);
    int magenta = 0;
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -2; dx <= 2; dx++)
        magenta += near(img.pixel(node + QPoint(dx, dy)), 255, 0, 255, 10);
    QVERIFY(magenta >= 1);
    expect_lit(img, front(0.4, 0.6), 255, 0, 0);
  }

  void forces_rigid_elements_and_contact_regions_in_their_colours() {
    // A node force along +x on the front face, a rigid box and a contact box in front of it.
    ApplyForce f{};
    f.type = ForceType::node;
    f.dir = 0;
    f.node = 0;
    const double point[3] = {0.5, 0.9, 0.25};
    std::copy(point, point + 3, f.point);
    force = {f};
    force_num = 1;
    node_n_dir.assign(3 * point_num, 1.0);
    RigidElement r{};
    const double rigid_box[6] = {0.1, 0.4, 0.1, 0.4, 0.35, 0.35};
    std::copy(rigid_box, rigid_box + 6, r.region);
    rigid_element = {r};
    rigid_element_num = 1;
    ElementContact c{};
    c.region_kind = 1;
    const double contact_box[6] = {0.6, 0.9, 0.1, 0.4, 0.35, 0.35};
    std::copy(contact_box, contact_box + 6, c.region);
    element_contact_def = {c};
    element_contact_num = 1;
    view_force = view_rigid_element = view_element_contact = 1;
    const QImage img = grab();
    const auto pixel_at = [&](double x, double y, double z) {
      const double p[3] = {x, y, z};
      return img.pixel(viewer_test::project_unrotated(p, width, height));
    };
    QVERIFY2(near(pixel_at(0.55, 0.9, 0.25), 255, 0, 255, 10),
             qPrintable(describe(pixel_at(0.55, 0.9, 0.25))));
    QVERIFY2(near(pixel_at(0.25, 0.1, 0.35), 255, 0, 0, 10),
             qPrintable(describe(pixel_at(0.25, 0.1, 0.35))));
    QVERIFY2(near(pixel_at(0.75, 0.1, 0.35), 0, 128, 255, 10),
             qPrintable(describe(pixel_at(0.75, 0.1, 0.35))));
    force.clear();
    rigid_element.clear();
    element_contact_def.clear();
    force_num = rigid_element_num = element_contact_num = 0;
  }

  void counts_larger_than_their_arrays_draw_without_reading_past_them() {
    view_node = view_wire = view_axes = view_shape = view_bc = view_force = 1;
    view_part_axes = view_rigid_element = view_element_contact = view_part_name = view_dimension =
        1;
    view_text = view_contour_bar = view_fem_info = 1;
    point_num = 1000;  // node_xyz and the results hold far fewer
    element_num = 500;
    bc_num = force_num = rigid_element_num = part_num_o = 3;
    rigid_wall_num = element_contact_num = 2;
    mode_order = {-5};
    n_freq.clear();
    node_n_dir.clear();
    for (int ana : {0, 1, 2, 3}) {
      ana_type = static_cast<AnalysisType>(ana);
      for (int q : {-1, 0, 4, 16, 17}) {
        contour_type = q;
        i_anime = 0;
        QCOMPARE(grab().size(), QSize(width, height));
      }
    }
    rigid_wall_num = element_contact_num = 0;
    ana_type = AnalysisType::linear_static;
  }

  void snapshot_writes_a_png_of_the_view() {
    viewer_test::StdoutCapture out;
    char name[] = "quarzel";
    char* argv[] = {name, nullptr};
    QVERIFY(render_snapshot(1, argv, "shot.png"));
    QVERIFY(out.text().find("snapshot: shot.png (1200x900)") != std::string::npos);
    const QImage img("shot.png");
    QCOMPARE(img.size(), QSize(1200, 900));
    QVERIFY2(near(img.pixel(3, 3), 230, 230, 230, 1), qPrintable(describe(img.pixel(3, 3))));
    QVERIFY(!render_snapshot(1, argv, "no_such_dir/shot.png"));
    // A load-step history is shown at its last step.
    ana_type = AnalysisType::nonlinear_static;
    i_anime = 1;
    QVERIFY(render_snapshot(1, argv, "history.png"));
    QCOMPARE(i_anime, mode_num);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<RenderTest>(argc, argv);
}

#include "test_render.moc"
