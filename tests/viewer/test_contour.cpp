// Contour quantities without GL: node values per analysis type, range rules, normalisation,
// colour map, colour-bar labels, title and information texts.
#include <cmath>

#include "model/explicit_tables.h"
#include "viewer/contour_values.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

// Entry c of node n in result vector k: distinct and non-zero everywhere.
double result_entry(int k, int n, int c) {
  // The sign follows the parity of k and the size encodes all three indices, so a value read from
  // the wrong place shows up: k = 1, n = 5, c = 0 gives -(2000 + 50 + 1) = -2051. Steps of 10 per
  // node leave room for the three components, and values stay distinct while a model has fewer
  // than 100 nodes.
  return (k % 2 ? -1.0 : 1.0) * (1000.0 * (k + 1) + 10.0 * n + c + 1);
}

// Writes in place without resizing, so mode_vec must already hold mode_num vectors and node_stress
// five times as many. Call it after the model is built, since both sizes come from point_num and
// mode_num.
void fill_distinct_results() {
  const int len = 3 * point_num;
  for (int k = 0; k < mode_num; k++)
    for (int n = 0; n < point_num; n++)
      for (int c = 0; c < 3; c++)
        mode_vec[static_cast<size_t>(k) * len + 3 * n + c] = result_entry(k, n, c);
  // Stress results take five vectors per frame. Numbering them from 100 keeps them apart from the
  // displacement entries: the smallest is 101001 in size, far above what a handful of displacement
  // vectors reach.
  for (int k = 0; k < 5 * mode_num; k++)
    for (int n = 0; n < point_num; n++)
      for (int c = 0; c < 3; c++)
        node_stress[static_cast<size_t>(k) * len + 3 * n + c] = result_entry(100 + k, n, c);
}

// The Euclidean length of node n's displacement in vector k.
double length(int k, int n) {
  return std::hypot(result_entry(k, n, 0), result_entry(k, n, 1), result_entry(k, n, 2));
}

}  // namespace

// These tests need no window because the functions under test read plain global state. Qt Test
// runs the slots in the order they are declared, and they share those globals, so a slot that
// changes contour_type, mode_scale or end_time puts the usual value back before it ends.
class ContourTest : public QObject {
  Q_OBJECT

 private slots:
  // Five stops lie a quarter apart. Between them the expected mix is not a straight blend: with x
  // the fraction of the way towards the mixed colour, the value is x / (2 - x). At t = 0.125, x =
  // 0.5 gives 1/3, and at t = 0.9 green has x = 0.4 left, which gives 0.25.
  void colour_map_runs_blue_cyan_green_yellow_red() {
    struct Case {
      double t;
      float r, g, b;
    };
    const Case cases[] = {{0.0, 0, 0, 1},  {0.125, 0, 1.0f / 3, 1}, {0.25, 0, 1, 1}, {0.5, 0, 1, 0},
                          {0.75, 1, 1, 0}, {0.9, 1, 0.25f, 0},      {1.0, 1, 0, 0}};
    for (const Case& c : cases) {
      float rgb[3];
      colour_map(c.t, rgb);
      QVERIFY2(std::fabs(rgb[0] - c.r) < 1e-6 && std::fabs(rgb[1] - c.g) < 1e-6 &&
                   std::fabs(rgb[2] - c.b) < 1e-6,
               qPrintable(QString("t=%1: %2 %3 %4").arg(c.t).arg(rgb[0]).arg(rgb[1]).arg(rgb[2])));
    }
  }

  // Zeros are skipped when the extremes are sought, values whose sum is exactly zero collapse the
  // range to 0 .. 0, and the eigen type has its minimum pinned to 0. The first case would start at
  // 0 instead of 2 if the two zero entries counted.
  void range_ignores_zeros_and_follows_the_sum_rule() {
    struct Case {
      std::vector<double> values;
      int ana;
      double min, max;
    };
    const Case cases[] = {
        {{0.0, 0.0, 2.0, 5.0, 3.0}, 1, 2.0, 5.0},  // fixed nodes do not pull the minimum to 0
        {{0.0, -4.0, -1.0}, 1, -4.0, -1.0},
        {{0.0, 0.0, 0.0}, 1, 0.0, 0.0},
        {{-1.0, 1.0}, 2, 0.0, 0.0},      // values summing to exactly zero
        {{0.0, 2.0, 5.0}, 0, 0.0, 5.0},  // eigen minimum is 0
        {{7.0, 7.0}, 3, 7.0, 7.0},
    };
    for (const Case& c : cases) {
      const ContourRange r = contour_range(c.values, static_cast<AnalysisType>(c.ana));
      QCOMPARE(r.min, c.min);
      QCOMPARE(r.max, c.max);
    }
  }

  // The plain rule is (value - min) / (max - min), so 3.5 in 2 .. 5 gives 0.5. The result is not
  // clamped: a zero, which the range ignores, lands at (0 - 2) / 3 = -2/3. Vectors are compared
  // with ==, so these floats must match exactly.
  void normalisation_per_analysis_type() {
    std::vector<float> t;
    normalise_values({2.0, 3.5, 5.0, 0.0}, {2.0, 5.0}, AnalysisType::linear_static, 1.0, t);
    QCOMPARE(t, std::vector<float>({0.0f, 0.5f, 1.0f, -2.0f / 3.0f}));
    normalise_values({7.0, 7.0}, {7.0, 7.0}, AnalysisType::nonlinear_static, 1.0,
                     t);  // no spread: the middle colour
    QCOMPARE(t, std::vector<float>({0.5f, 0.5f}));
    // An all-zero field also has no spread, but it maps to the bottom of the scale, not to the
    // middle as equal non-zero values do.
    normalise_values({0.0, 0.0}, {0.0, 0.0}, AnalysisType::linear_static, 1.0, t);
    QCOMPARE(t, std::vector<float>({0.0f, 0.0f}));
    // Eigen: the colours pulse with the oscillation factor, whatever its sign.
    normalise_values({1.0, 4.0}, {0.0, 4.0}, AnalysisType::eigen, -0.5, t);
    QCOMPARE(t, std::vector<float>({0.125f, 0.5f}));
  }

  // Label k stands at min + k · (max - min) / 20, hence 21 labels for 20 steps. For 1 .. 3, label
  // 5 is 1 + 5 · 0.1 = 1.5.
  void colour_bar_has_21_labels_and_its_range_rules() {
    const std::vector<std::string> labels =
        colour_bar_labels(colour_bar_range({1.0, 3.0}, AnalysisType::linear_static));
    QCOMPARE(labels.size(), size_t(21));
    QCOMPARE(QString::fromStdString(labels[0]), QString("1.00e+00"));
    QCOMPARE(QString::fromStdString(labels[5]), QString("1.50e+00"));
    QCOMPARE(QString::fromStdString(labels[20]), QString("3.00e+00"));
    // A range without spread at zero is widened to 0 .. 1, so the labels still differ.
    const std::vector<std::string> zero =
        colour_bar_labels(colour_bar_range({0.0, 0.0}, AnalysisType::linear_static));
    QCOMPARE(QString::fromStdString(zero.front()), QString("0.00e+00"));
    QCOMPARE(QString::fromStdString(zero.back()), QString("1.00e+00"));
    // Eigenvectors have no absolute size, so the bar shows 0 .. 1 although the largest value here
    // is 123.
    const std::vector<std::string> eigen =
        colour_bar_labels(colour_bar_range({0.0, 123.0}, AnalysisType::eigen));
    QCOMPARE(QString::fromStdString(eigen.front()), QString("0.00e+00"));
    QCOMPARE(QString::fromStdString(eigen.back()), QString("1.00e+00"));
    const std::vector<std::string> negative =
        colour_bar_labels(colour_bar_range({-2.0, -1.0}, AnalysisType::nonlinear_static));
    QCOMPARE(QString::fromStdString(negative[10]), QString("-1.50e+00"));
    // A narrow range gets the fewest more decimals for which neighbouring labels differ.
    const std::vector<std::string> yield = colour_bar_labels({2.25e8, 2.35e8});
    // The step is 5e5, which is 0.005 in the printed mantissa. Two decimals could not tell all
    // neighbours apart, so three are used, and the same count applies to the last label too.
    QCOMPARE(QString::fromStdString(yield[1]), QString("2.255e+08"));
    QCOMPARE(QString::fromStdString(yield[20]), QString("2.350e+08"));
    // The second and third ranges need six decimals: their steps are 0.000005 of the mantissa. The
    // last one also covers negative labels.
    const ContourRange narrow[] = {{2.25e8, 2.35e8}, {2.3e8, 2.3001e8}, {-1.0001, -1.0}};
    for (const ContourRange& r : narrow) {
      const std::vector<std::string> digits = colour_bar_labels(r);
      for (int k = 1; k <= 20; k++) QVERIFY(digits[k] != digits[k - 1]);
    }
  }

  // The position in this list is the value of contour_type, so inserting a quantity shifts the
  // ones after it. Position 17, the part colours, has neither title nor unit, and -1, meaning no
  // contour, has an empty title as well.
  void units_and_titles_per_quantity() {
    const char* titles[] = {"Displacement Mag.", "Displacement x", "Displacement y",
                            "Displacement z",    "Mises Stress",   "Stress x",
                            "Stress y",          "Stress z",       "Stress xy",
                            "Stress yz",         "Stress zx",      "Strain x",
                            "Strain y",          "Strain z",       "Strain xy",
                            "Strain yz",         "Strain zx",      "",
                            "Plastic Strain"};
    for (int q = 0; q < contour_num; q++) {
      QCOMPARE(QString(contour_title(q)), QString(titles[q]));
      QCOMPARE(QString(contour_unit(q)), QString(q <= 3 ? "[m]" : q <= 10 ? "[N/m^2]" : ""));
    }
    QCOMPARE(QString(contour_title(-1)), QString(""));
  }

  // Checks each quantity at one node against the vector and component it must come from. As the
  // filled entries are distinct, a wrong vector, node or component gives a different number.
  void node_values_follow_the_result_layout() {
    viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1, 6);
    fill_distinct_results();
    std::vector<double> v;
    // A node other than 0 is used because an error in the node offset would not show at index 0.
    const int n = 5;
    // Linear static: V(0) displacement, V(1) Mises, V(2)/V(3) stresses, V(4)/V(5) strains.
    ana_type = AnalysisType::linear_static;
    // Indexed by contour_type. The part colours at 17 fall back to the displacement magnitude, and
    // the plastic strain at 18 is zero because a linear analysis has none.
    const double static_expected[contour_num] = {length(0, n),
                                                 result_entry(0, n, 0),
                                                 result_entry(0, n, 1),
                                                 result_entry(0, n, 2),
                                                 result_entry(1, n, 0),
                                                 result_entry(2, n, 0),
                                                 result_entry(2, n, 1),
                                                 result_entry(2, n, 2),
                                                 result_entry(3, n, 0),
                                                 result_entry(3, n, 1),
                                                 result_entry(3, n, 2),
                                                 result_entry(4, n, 0),
                                                 result_entry(4, n, 1),
                                                 result_entry(4, n, 2),
                                                 result_entry(5, n, 0),
                                                 result_entry(5, n, 1),
                                                 result_entry(5, n, 2),
                                                 length(0, n),
                                                 0.0};
    for (int q = 0; q < contour_num; q++) {
      contour_type = q;
      fill_node_values(model_store, v);
      QCOMPARE(v.size(), size_t(point_num));
      // QCOMPARE on doubles allows a relative difference of about 1e-12, which absorbs rounding in
      // the square root. An expected 0.0 is matched only by an exact zero.
      QCOMPARE(v[n], static_expected[q]);
    }
    // Nonlinear frame 2: displacement V(1), stresses and strains S(5 + j), the plastic strain of
    // the frame's block of point_num values.
    node_plastic_strain.assign(3 * static_cast<size_t>(point_num), 0.0);
    // This array has one value per node, not three, and a block of point_num values per frame.
    // Frame 2 starts at point_num, so with the 8 nodes of one block node 5 sits at index 13.
    node_plastic_strain[point_num + n] = 0.0123;
    for (int ana : {2, 3}) {
      ana_type = static_cast<AnalysisType>(ana);
      i_anime = 2;
      // Frame i_anime starts at stress vector 5 · (i_anime - 1), which is 5 for frame 2. The 100
      // is the offset that fill_distinct_results gives to stress vectors.
      const auto s = [&](int j, int c) { return result_entry(100 + 5 + j, n, c); };
      const double d[3] = {result_entry(1, n, 0), result_entry(1, n, 1), result_entry(1, n, 2)};
      const double expected[contour_num] = {std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]),
                                            d[0],
                                            d[1],
                                            d[2],
                                            s(0, 0),
                                            s(1, 0),
                                            s(1, 1),
                                            s(1, 2),
                                            s(2, 0),
                                            s(2, 1),
                                            s(2, 2),
                                            s(3, 0),
                                            s(3, 1),
                                            s(3, 2),
                                            s(4, 0),
                                            s(4, 1),
                                            s(4, 2),
                                            std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]),
                                            0.0123};
      for (int q = 0; q < contour_num; q++) {
        contour_type = q;
        fill_node_values(model_store, v);
        QCOMPARE(v[n], expected[q]);
      }
    }
    node_plastic_strain.clear();
    // Eigen: always the displacement magnitude of the displayed mode, through mode_order.
    ana_type = AnalysisType::eigen;
    // i_anime counts from 1, so the first displayed mode is mode_order[0] = 3 and the expected
    // length is that of vector 3. An implementation that skipped mode_order would read vector 0.
    mode_order = {3, 0, 5, 1, 2, 4};
    i_anime = 1;
    // No contour, a stress and a strain: the choice must make no difference for an eigen result.
    for (int q : {-1, 4, 12}) {
      contour_type = q;
      fill_node_values(model_store, v);
      QCOMPARE(v[n], length(3, n));
    }
    // No contour selected on a static result: no values, hence the part colours.
    ana_type = AnalysisType::linear_static;
    contour_type = -1;
    ContourFrame frame;
    compute_contour_frame(model_store, 1.0, frame);
    QVERIFY(frame.part_colours);
    contour_type = 4;
  }

  // Result arrays can be shorter than the model asks for, and a missing entry must count as zero.
  // The loop over types and quantities demands one value per node in each case; the exact values
  // are checked after it.
  void short_result_arrays_read_as_zero() {
    viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1, 6);
    // Five entries cover node 0 fully and the x and y of node 1.
    mode_vec.assign(5, 1.0);  // less than one vector
    node_stress.clear();
    // Points far beyond the stored vectors, so the eigen case has to check the position it gets
    // from here as well.
    mode_order = {42};
    std::vector<double> v;
    for (int ana : {0, 1, 2, 3}) {
      ana_type = static_cast<AnalysisType>(ana);
      for (int q = 0; q < contour_num; q++) {
        contour_type = q;
        fill_node_values(model_store, v);
        QCOMPARE(v.size(), size_t(point_num));
      }
    }
    ana_type = AnalysisType::linear_static;
    contour_type = 1;
    fill_node_values(model_store, v);
    QCOMPARE(v[0], 1.0);
    QCOMPARE(v[2], 0.0);  // entry 3·2 lies beyond the array
    contour_type = 4;
  }

  // The title is built from the analysis type, frame, number of frames, contour and end time, so
  // each case sets all of these before asking for it.
  void title_line_per_analysis_type() {
    viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1, 11);
    struct Case {
      int ana, frame, modes, contour;
      double end;
      const char* title;
    };
    // The time of a frame is end · (frame - 1) / (frames - 1): frame 6 of 11 with an end of 0.01 s
    // gives 0.01 · 5/10 = 0.005 s. With a single frame the divisor would be zero, and the title
    // shows time 0.
    const Case cases[] = {
        {0, 2, 3, 4, 0.0, "Mode2___35.27[Hz]"},
        {1, 1, 6, 4, 0.0, "Mises Stress"},
        {1, 1, 6, 13, 0.0, "Strain z"},
        {1, 1, 6, -1, 0.0, ""},
        {2, 3, 5, 4, 0.0, "Mises Stress, step 3/5"},
        {3, 6, 11, 1, 0.01, "Displacement x, step 6/11  Time:0.005000[s]"},
        {3, 1, 1, 0, 0.01,
         "Displacement Mag., step 1/1  Time:0.000000[s]"},  // one frame: no division by zero
    };
    for (const Case& c : cases) {
      ana_type = static_cast<AnalysisType>(c.ana);
      i_anime = c.frame;
      mode_num = c.modes;
      contour_type = c.contour;
      end_time = c.end;
      mode_order.assign(mode_num, 0);
      for (int m = 0; m < mode_num; m++) mode_order[m] = mode_num - 1 - m;
      n_freq.assign(mode_num, 0.0);
      // The frequency is stored only in the slot that mode_order names for the displayed frame,
      // and the other slots stay 0. For three modes the order is 2, 1, 0, so frame 2 reads slot 1,
      // and being one frame off would print 0.00.
      if (c.ana == 0) n_freq[mode_order[c.frame - 1]] = 35.2749;
      QCOMPARE(QString::fromStdString(title_text(model_store)), QString(c.title));
    }
    contour_type = 4;
    end_time = 0.0;
    // A scaled displacement says so; the part colours have no quantity to name.
    mode_scale = 100.0f;
    mode_order = {0, 1, 2, 3, 4};
    // The parts are joined by commas only where they exist: contour 17 has no title, so the
    // deformation text stands alone for a static result and follows the step for a nonlinear one.
    const struct {
      int ana, contour;
      const char* title;
    } scaled[] = {{1, 4, "Mises Stress, deformation x100"},
                  {1, 17, "deformation x100"},
                  {2, 17, "step 3/5, deformation x100"}};
    for (const auto& c : scaled) {
      ana_type = static_cast<AnalysisType>(c.ana);
      contour_type = c.contour;
      i_anime = 3;
      mode_num = 5;
      QCOMPARE(QString::fromStdString(title_text(model_store)), QString(c.title));
    }
    mode_scale = 1.0f;
    contour_type = 4;
  }

  // The degrees of freedom must come from the nodes, 3 · 12 = 36, and not from fn, which is set to
  // 30 here to tell the two apart.
  void information_line_names_the_counts() {
    viewer_test::fill_block_model(2, 1, 1, 1, 1, 1, 1);
    fn = 30;  // the free DOFs while an analysis runs: the line counts every DOF of the mesh
    QCOMPARE(QString::fromStdString(info_text(model_store)),
             QString("Element:2, Node:12, D.o.f.:36"));
    // Without parts there is no model to describe, so the line is empty even though the other
    // counts are still set.
    part_num = 0;
    QCOMPARE(QString::fromStdString(info_text(model_store)), QString(""));
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<ContourTest>(argc, argv);
}

#include "test_contour.moc"
