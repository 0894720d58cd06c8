// Frame set-up: the eigen oscillation (phase table, amplitude, Mode Scale), true-scale static
// displacement, playback of stored histories and the clamping of the frame spin boxes.
#include <cmath>

#include "model/explicit_tables.h"
#include "viewer/contour_values.h"
#include "viewer/frame_setup.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

double norm(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// Result vector k: a smooth field that differs from vector to vector.
double field(int k, int j) {
  return std::sin(0.37 * j + k) + 0.1 * k;
}

void fill_results() {
  const int len = 3 * point_num;
  for (int k = 0; k < mode_num; k++)
    for (int j = 0; j < len; j++) mode_vec[static_cast<size_t>(k) * len + j] = field(k, j);
}

}  // namespace

class AnimationTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    viewer_test::fill_block_model(2, 2, 2, 2.0, 1.0, 1.0, 2, 3);
    fill_results();
    mode_scale = 1.0f;
    frame_setup = FrameSetup{};
  }

  void eigen_mode_oscillates_with_a_fifth_of_the_model_size() {
    ana_type = AnalysisType::eigen;
    mode_order = {2, 0, 1};
    i_anime = 1;  // shows vector 2
    const int len = 3 * point_num;
    std::vector<double> v(len);
    for (int j = 0; j < len; j++) v[j] = field(2, j);
    const double amplitude = 0.2 * max_length;  // max_length 2
    for (int frame = 1; frame <= 40; frame++) {
      set_up_frame(model_store, frame_setup);
      const int j = frame % 20;
      QCOMPARE(frame_setup.phase, j);
      const double c = std::cos(2 * M_PI * j / 20);
      QVERIFY(std::fabs(frame_setup.anim_factor - c) < 1e-7);
      for (int i = 0; i < len; i++)
        QVERIFY2(std::fabs(frame_setup.disp[i] - c * amplitude * v[i] / norm(v)) < 1e-6 * amplitude,
                 qPrintable(QString("frame %1 entry %2").arg(frame).arg(i)));
      QVERIFY(std::fabs(norm(frame_setup.disp) - std::fabs(c) * amplitude) < 1e-6 * amplitude);
    }
  }

  void mode_scale_doubles_the_eigen_amplitude_and_scales_every_displacement() {
    ana_type = AnalysisType::eigen;
    mode_order = {0, 1, 2};
    i_anime = 2;
    frame_setup.phase = 19;  // the next frame is at the top of the cycle
    set_up_frame(model_store, frame_setup);
    const double single = norm(frame_setup.disp);
    QVERIFY(std::fabs(single - 0.2 * max_length) < 1e-9);
    mode_scale = 2.0f;
    frame_setup.phase = 19;
    set_up_frame(model_store, frame_setup);
    QVERIFY(std::fabs(norm(frame_setup.disp) - 2 * single) < 1e-9);

    // Static, nonlinear and explicit results: Mode Scale 1 is true scale, any other value
    // multiplies the displayed displacement of the shown frame.
    struct Case {
      int ana, frame, shown_vector;
    };
    const Case cases[] = {{1, 3, 0}, {2, 2, 1}, {3, 3, 2}};
    for (const Case& c : cases)
      for (float scale : {1.0f, 2.0f, 0.1f, 1e6f}) {
        ana_type = static_cast<AnalysisType>(c.ana);
        i_anime = c.frame;
        animation_on = 0;
        mode_scale = scale;
        set_up_frame(model_store, frame_setup);
        QCOMPARE(i_anime, c.ana == 1 ? 1 : c.frame);
        for (int i = 0; i < 3 * point_num; i++)
          QCOMPARE(frame_setup.disp[i], double(scale) * field(c.shown_vector, i));
        QCOMPARE(frame_setup.anim_factor, 1.0);
      }
  }

  void zero_mode_shows_the_undeformed_mesh() {
    ana_type = AnalysisType::eigen;
    std::fill(mode_vec.begin(), mode_vec.end(), 0.0);
    set_up_frame(model_store, frame_setup);
    QCOMPARE(frame_setup.scale, 0.0);
    QCOMPARE(norm(frame_setup.disp), 0.0);
  }

  void eigen_colours_pulse_with_the_oscillation() {
    ana_type = AnalysisType::eigen;
    mode_order = {0, 1, 2};
    i_anime = 1;
    ContourFrame top, half;
    compute_contour_frame(model_store, 1.0, top);
    compute_contour_frame(model_store, std::cos(2 * M_PI * 4 / 20), half);
    QCOMPARE(top.range.min, 0.0);
    for (int n = 0; n < point_num; n++)
      QVERIFY(std::fabs(half.t[n] - std::cos(2 * M_PI * 4 / 20) * top.t[n]) < 1e-6);
    QCOMPARE(*std::max_element(top.t.begin(), top.t.end()), 1.0f);
  }

  void playback_steps_once_to_the_last_frame() {
    struct Case {
      int ana, steps;
      std::vector<int> frames;  // i_anime after each repaint
    };
    const Case cases[] = {
        {2, 5, {2, 3, 4, 5, 5, 5}},
        {2, 1, {1, 1}},
        {3, 4, {2, 3, 4, 4}},
        {0, 3, {1, 1, 1}},  // eigen: the command only goes back to frame 1
        {1, 6, {1, 1}},
    };
    for (const Case& c : cases) {
      viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1, c.steps);
      fill_results();
      ana_type = static_cast<AnalysisType>(c.ana);
      i_anime = c.steps;
      start_animation_command(model_store);
      QCOMPARE(i_anime, 1);
      for (int f : c.frames) {
        set_up_frame(model_store, frame_setup);
        QCOMPARE(i_anime, f);
        if (c.ana >= 2)
          for (int j = 0; j < 3 * point_num; j++) QCOMPARE(frame_setup.disp[j], field(f - 1, j));
      }
      animation_on = 0;
    }
  }

  // Frame k of an explicit result is the state at k output intervals of output_frequency steps:
  // the time of the frame shown follows it during playback, at the last frame and when a frame
  // is picked, and the analysis time stays where the run left it.
  void explicit_playback_gives_each_frame_its_time() {
    viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1, 5);
    ana_type = AnalysisType::explicit_dynamics;
    d_time = 1e-3;
    output_frequency = 25;
    quarzel::time = 0.1;
    start_animation_command(model_store);
    for (int frame = 2; frame <= 5; frame++) {
      set_up_frame(model_store, frame_setup);
      QCOMPARE(i_anime, frame);
      QCOMPARE(frame_setup.time, (frame - 1) * 25 * 1e-3);
    }
    QCOMPARE(animation_on, 0);
    i_anime = clamp_anime_frame(model_store, 2);
    set_up_frame(model_store, frame_setup);
    QCOMPARE(frame_setup.time, 1 * 25 * 1e-3);
    QCOMPARE(quarzel::time, 0.1);

    d_time = 0.0;
    output_frequency = 0;
  }

  void frame_boxes_clamp_to_the_stored_results() {
    mode_num = 4;
    struct Case {
      int typed, shown;
    };
    const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {4, 4}, {5, 4}, {9999, 4}};
    for (const Case& c : cases) QCOMPARE(clamp_anime_frame(model_store, c.typed), c.shown);
    mode_num = 3;
    i_anime = 7;
    ana_type = AnalysisType::eigen;
    set_up_frame(model_store, frame_setup);
    QCOMPARE(i_anime, 3);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<AnimationTest>(argc, argv);
}

#include "test_animation.moc"
