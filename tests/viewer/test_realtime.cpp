// Real-time explicit stepping: one output interval per repaint, the finish exactly once, the
// Analysis commands blocked while the view steps, and the frames it leaves for playback.
#include <QMenuBar>

#include "analysis/explicit_models.h"
#include "app/analysis_commands.h"
#include "app/main_window.h"
#include "model/model_store.h"
#include "model/safe_file.h"
#include "viewer/realtime_step.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

// A bar pushed at one end, run with output_frequency 10 for 24 steps (time_num 25): three frames.
void pushed_bar(double end) {
  quarzel_test::BlockModel m;
  m.nx = 4;
  m.Lx = 1.0;
  quarzel_test::make_block_model(m);
  quarzel_test::explicit_settings(1e-6, end, 10);
  quarzel_test::add_initial_velocity(quarzel_test::box_velocity(0, "1", {-1, 0, -1, 9, -1, 9}));
  N_THREADS = 1;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

}  // namespace

class RealtimeTest : public QObject {
  Q_OBJECT

 private slots:
  void each_call_runs_one_interval_and_the_last_frame_finishes() {
    pushed_bar(24e-6);
    StdoutCapture out;
    QVERIFY(exec_explicit_step());
    QCOMPARE(mode_num, 3);
    QVERIFY(step_realtime_frame());
    QVERIFY(step_realtime_frame());
    QVERIFY(!step_realtime_frame());
    const std::string log = out.text();
    QVERIFY2(
        log.find("  1/25##") != std::string::npos && log.find("  20/25##") != std::string::npos,
        log.c_str());
    QVERIFY(log.find("  21/25##") == std::string::npos);
    QCOMPARE(count(log, " ti_current = "), 2);
    QCOMPARE(ti_current, 3);
    QCOMPARE(count(log, "Explicit Analysis Time:"), 1);
    QCOMPARE(realtime_mode, 0);
    QCOMPARE(i_anime, 3);
    double moved = 0.0;
    for (int p = 0; p < fn_free; p++) moved = std::max(moved, std::fabs(mode_vec[2 * fn_free + p]));
    QVERIFY(moved > 0.0);
  }

  // A run of a single frame (end_time below one output interval) still ends after one repaint.
  void a_single_frame_run_ends() {
    pushed_bar(5e-6);
    StdoutCapture out;
    QVERIFY(exec_explicit_step());
    QCOMPARE(mode_num, 1);
    QVERIFY(step_realtime_frame());
    QCOMPARE(realtime_mode, 0);
    QVERIFY(!step_realtime_frame());
    QCOMPARE(count(out.text(), "Explicit Analysis Time:"), 1);
  }

  // The run owns log/ from its set-up to its finish, as a batch run does: another analysis in the
  // folder is refused meanwhile; a finished or failed set-up lets it go.
  void the_run_holds_the_log_folder_until_it_finishes() {
    pushed_bar(24e-6);
    StdoutCapture out;
    QVERIFY(exec_explicit_step());
    QVERIFY(!FolderLock("log").held);
    QVERIFY(step_realtime_frame());
    QVERIFY(!FolderLock("log").held);
    QVERIFY(step_realtime_frame());  // the last frame: the run finishes
    QCOMPARE(realtime_mode, 0);
    QVERIFY(FolderLock("log").held);

    d_time = 0.0;
    QVERIFY(!exec_explicit_step());
    QVERIFY(FolderLock("log").held);

    pushed_bar(24e-6);
    {
      const FolderLock other("log");
      QVERIFY(!exec_explicit_step());
      QCOMPARE(realtime_mode, 0);
    }
    const std::string log = out.text();
    QVERIFY(log.find("ERROR: the folder log is in use by another analysis") != std::string::npos);
    QCOMPARE(count(log, "Explicit Analysis Time:"), 1);
  }

  void window_blocks_the_analysis_commands_while_it_steps() {
    pushed_bar(24e-6);
    StdoutCapture out;
    MainWindow window;
    window.view()->setRealtimePause(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pushed_bar(24e-6);  // the first initialisation reset the store to the start state
    window.analysisAction(4)->trigger();
    QCOMPARE(realtime_mode, 1);
    for (int i = 0; i < 6; i++) QVERIFY(!window.analysisAction(i)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(realtime_mode, 0, 120000);
    for (int i = 0; i < 6; i++) QVERIFY(window.analysisAction(i)->isEnabled());
    QCOMPARE(count(out.text(), "Explicit Analysis Time:"), 1);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<RealtimeTest>(argc, argv);
}

#include "test_realtime.moc"
