// Analyses on the worker thread: the window stays responsive with its commands disabled and a
// rising progress, Cancel puts the store and the earlier result file back, and Quit during a run
// cancels it and closes.
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/analysis_state.h"
#include "analysis/explicit_state.h"
#include "app/main_window.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "results/result_file.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

// A clamped beam of some 20 000 DOFs: its static analysis takes about a second on one thread,
// most of it in the factorisation.
const char* const slow_model =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\nparameter\n  mm 0.001\n%\npart_info\n"
    "  beam blue STEEL RECT 0.2 0.2 2 12 12 50 0 0 0 0 0 0\n%\nboundary_condition\n"
    "  base xy inf 0 0 0 0 0 0\n%\napply_force\n  tip area x 1000 -1 1 -1 1 2 2\n%\nEND\n";

// The beam in ten load steps for the nonlinear analysis.
const char* const nonlinear_model =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
    "  beam blue STEEL RECT 0.2 0.2 2 6 6 30 0 0 0 0 0 0\n%\nboundary_condition\n"
    "  base xy inf 0 0 0 0 0 0\n%\napply_force\n  tip area x 1e5 -1 1 -1 1 2 2\n%\n"
    "step_num 10 0\niteration 20 0\nEND\n";

struct StoreState {
  std::vector<double> node_xyz, mode_vec, node_n_dir, node_cur, loads;
  std::vector<int> ele_node, mode_order;
  int point_num, fn, fn_free, diag_num, mode_num;
  AnalysisType ana_type;
  int ti_current;
  double time, end_time;
  bool operator==(const StoreState& o) const {
    return node_xyz == o.node_xyz && mode_vec == o.mode_vec && node_n_dir == o.node_n_dir &&
           node_cur == o.node_cur && loads == o.loads && ele_node == o.ele_node &&
           mode_order == o.mode_order && point_num == o.point_num && fn == o.fn &&
           fn_free == o.fn_free && diag_num == o.diag_num && mode_num == o.mode_num &&
           ana_type == o.ana_type && ti_current == o.ti_current && time == o.time &&
           end_time == o.end_time;
  }
};

StoreState store_state() {
  std::vector<double> loads;
  for (const ApplyForce& f : quarzel::force) loads.push_back(f.value);
  return {quarzel::node_xyz,
          quarzel::mode_vec,
          quarzel::node_n_dir,
          quarzel::node_cur,
          loads,
          quarzel::ele_node,
          quarzel::mode_order,
          quarzel::point_num,
          quarzel::fn,
          quarzel::fn_free,
          quarzel::diag_num,
          quarzel::mode_num,
          quarzel::ana_type,
          quarzel::ti_current,
          quarzel::time,
          quarzel::end_time};
}

bool any_history_file() {
  for (const auto& e : std::filesystem::directory_iterator("log"))
    if (e.path().filename().string().rfind("disp_", 0) == 0) return true;
  return std::filesystem::exists("log/integ_stress.txt") || std::filesystem::exists("log/Q.txt");
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class AnalysisThreadTest : public QObject {
  Q_OBJECT

 private:
  MainWindow* window_ = nullptr;

  // The status bar's Cancel button (the docks have buttons of their own).
  QPushButton* cancel_button() { return window_->findChild<QPushButton*>("cancel"); }

  void wait_for_command() { QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 120000); }

  // A whole static run, quietly; how long it took (the yardstick of a cancel's delay).
  qint64 timed_static_run() {
    StdoutCapture quiet;
    QElapsedTimer clock;
    clock.start();
    static_action()->trigger();
    wait_for_command();
    return clock.elapsed();
  }

  void load_model_file(const char* name) {
    StdoutCapture quiet;
    window_->openModelFile(name);
    wait_for_command();
  }
  void load_slow_model() { load_model_file("slow.txt"); }

  // Export VTK reads the store: it waits for the command too.
  QAction* result_action() {
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text() == "Export &VTK...") return a;
    return nullptr;
  }

  QAction* analysis_action(const char* text) {
    for (QAction* a : window_->analysisMenu()->actions())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }
  QAction* static_action() { return analysis_action("Static"); }

  // The command with this text, mnemonic marks left out.
  QAction* action_named(const char* text) {
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }

  // Starts the command, cancels it once its progress names `phase` (a report of a moment between
  // factorisation reports, so the signal is watched, not the status) with the Cancel button or
  // the Esc key, and checks that the run stopped there and left the store as it was, without a
  // history file.
  void cancel_leaves_the_store_as_it_was(const char* action, const char* phase,
                                         const QString& cancelled_state, const char* finish_line,
                                         bool by_key = false) {
    const StoreState loaded = store_state();
    if (by_key) {
      window_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window_));
    }
    bool clicked = false;
    const QMetaObject::Connection watch =
        connect(window_, &MainWindow::progressReported, [&](const QString& p, double) {
          if (clicked || !p.startsWith(phase)) return;
          if (by_key)
            QTest::keyClick(window_->view(), Qt::Key_Escape);
          else
            cancel_button()->click();
          clicked = true;
        });
    StdoutCapture out;
    analysis_action(action)->trigger();
    wait_for_command();
    const std::string log = out.text();
    disconnect(watch);
    QVERIFY(clicked);
    QVERIFY(log.find("Analysis cancelled\n") != std::string::npos);
    QVERIFY(log.find(finish_line) == std::string::npos);
    QCOMPARE(window_->statusState(), cancelled_state);
    QVERIFY(!window_->failureDialog());
    QVERIFY(store_state() == loaded);
    QVERIFY(!any_history_file());
  }

 private slots:
  void initTestCase() {
    std::ofstream("slow.txt") << slow_model;
    std::ofstream("nonlinear.txt") << nonlinear_model;
    for (const char* ext : {".txt", ".ana"})
      std::filesystem::copy_file(std::string(QUARZEL_SOURCE_DIR "/data/block_drop") + ext,
                                 std::string("block_drop") + ext);
    StdoutCapture quiet;
    window_ = new MainWindow;
    QVERIFY(viewer_test::show_and_wait(window_));
  }
  void cleanupTestCase() { delete window_; }

  void the_window_stays_responsive_while_the_analysis_runs() {
    load_slow_model();
    StdoutCapture quiet;
    QElapsedTimer clock;
    qint64 last = 0, largest_gap = 0;
    int ticks_while_running = 0;
    int highest_progress = 0;
    bool disabled_throughout = true;
    QTimer tick;
    tick.setInterval(10);
    bool was_running = false;
    // Gaps while the worker runs (the repaint of the solved model afterwards is not the run's).
    connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      const bool running = window_->commandRunning();
      if (was_running && running) {
        largest_gap = std::max(largest_gap, now - last);
        ticks_while_running++;
      }
      last = now;
      was_running = running;
      if (!running) return;
      highest_progress = std::max(highest_progress, window_->progressValue());
      disabled_throughout = disabled_throughout && !window_->analysisMenu()->isEnabled() &&
                            !static_action()->isEnabled() && !result_action()->isEnabled();
    });
    clock.start();
    tick.start();
    static_action()->trigger();
    QVERIFY(window_->commandRunning());
    QVERIFY(&window_->view()->shown() != &model_store);  // the view draws its copy
    wait_for_command();
    tick.stop();
    const qint64 run_ms = clock.elapsed();
    // A window frozen by the run would see one gap as long as the run and no tick inside it; the
    // gap itself is printed, not bounded, since a loaded machine stretches it.
    qInfo("largest event-loop gap %lld ms of a %lld ms run", largest_gap, run_ms);
    QVERIFY2(ticks_while_running >= 5 && largest_gap < run_ms / 2,
             qPrintable(QString("largest gap %1 ms of a %2 ms run").arg(largest_gap).arg(run_ms)));
    QVERIFY(disabled_throughout);
    QVERIFY(highest_progress > 0);
    QVERIFY(window_->statusState().startsWith("Static finished in "));
    QVERIFY(window_->analysisMenu()->isEnabled());
    QVERIFY(&window_->view()->shown() == &model_store);
    QCOMPARE(ana_type, quarzel::AnalysisType::linear_static);
  }

  // While the worker solves, the view shows the result it held before and follows the camera,
  // contour and view commands; each changes the drawn frame.
  void the_view_stays_live_during_a_run() {
    load_slow_model();
    {
      StdoutCapture quiet;
      static_action()->trigger();
      wait_for_command();
    }
    StdoutCapture quiet;
    static_action()->trigger();
    QVERIFY(window_->commandRunning());
    QImage last = window_->view()->grabFramebuffer();
    int changes = 0;
    const auto drawn_changed = [&] {
      const QImage now = window_->view()->grabFramebuffer();
      if (now != last) changes++;
      last = now;
    };
    action_named("Top")->trigger();
    drawn_changed();
    window_->contourAction(1)->trigger();  // Disp. x
    drawn_changed();
    window_->viewAction(1)->trigger();  // Shape off
    drawn_changed();
    action_named("Iso")->trigger();
    drawn_changed();
    QVERIFY(window_->commandRunning());
    cancel_button()->click();
    wait_for_command();
    window_->viewAction(1)->trigger();
    window_->contourAction(4)->trigger();  // Mises Stress again
    QCOMPARE(changes, 4);
    QCOMPARE(window_->statusState(), QString("Static cancelled"));
  }

  // While a run holds the store, every command that reads or writes it does nothing: the run
  // ends as it would alone, the model and its name stay, nothing is read or exported.
  void commands_on_the_store_wait_for_the_run() {
    load_slow_model();
    timed_static_run();
    const StoreState alone = store_state();
    StdoutCapture quiet;
    static_action()->trigger();
    QVERIFY(window_->commandRunning());
    window_->openModelFile("nonlinear.txt");
    window_->updateModel();
    window_->openResultFile("slow.txt");
    window_->openDispFile("slow.txt");
    window_->exportVtk("vtk_during_run");
    window_->slotsExecEigenSubspace();
    window_->slotsExecExplicitStep();
    QVERIFY(window_->commandRunning());
    wait_for_command();
    QCOMPARE(std::string(model_file_name), std::string("slow.txt"));
    QVERIFY(window_->statusState().startsWith("Static finished in "));
    QVERIFY(store_state() == alone);
    QVERIFY(!std::filesystem::exists("vtk_during_run"));
  }

  void cancel_in_the_factorisation_restores_the_store_and_the_result_file() {
    // The reference: an uncancelled run straight after a load.
    load_slow_model();
    const qint64 full_run_ms = timed_static_run();
    const StoreState reference = store_state();
    const std::string result_path = result_file_path(model_file_name);
    const std::string earlier_result = file_text(result_path);
    QVERIFY(!earlier_result.empty());

    load_slow_model();
    const StoreState loaded = store_state();
    StdoutCapture out;
    static_action()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window_->progressPhase().startsWith("factorisation"), 60000);
    QElapsedTimer clock;
    clock.start();
    cancel_button()->click();
    wait_for_command();
    // A cancel that waited for the factorisation would take most of a whole run.
    QVERIFY2(clock.elapsed() < full_run_ms / 2,
             qPrintable(QString("stopped %1 ms after Cancel; a whole run takes %2 ms")
                            .arg(clock.elapsed())
                            .arg(full_run_ms)));
    const std::string log = out.text();
    QVERIFY(log.find("Analysis cancelled\n") != std::string::npos);
    QVERIFY(log.find("LU K_sparse complete") == std::string::npos);
    QCOMPARE(window_->statusState(), QString("Static cancelled"));
    QVERIFY(!window_->failureDialog());
    QVERIFY(store_state() == loaded);
    QVERIFY(file_text(result_path) == earlier_result);

    // The next run gives the bits of the uncancelled one.
    {
      StdoutCapture quiet;
      static_action()->trigger();
      wait_for_command();
    }
    QVERIFY(store_state() == reference);
  }

  void cancelled_nonlinear_run_leaves_the_store_as_it_was() {
    load_model_file("nonlinear.txt");
    cancel_leaves_the_store_as_it_was("Nonlinear Static", "load step 2",
                                      "Nonlinear Static cancelled", "NLstatic Analysis Time");
  }

  // The explicit tables too: the set-up rounds end_time and the run moves the time.
  void cancelled_explicit_run_leaves_the_store_as_it_was() {
    load_model_file("block_drop.txt");
    const std::vector<RigidWall> walls = rigid_wall;
    const int velocities = initial_velocity_num, contacts = element_contact_num;
    end_time = 1.4999e-3;
    cancel_leaves_the_store_as_it_was("Explicit", "time step", "Explicit cancelled",
                                      "Explicit Analysis Time", true);
    QCOMPARE(end_time, 1.4999e-3);
    QCOMPARE(rigid_wall.size(), walls.size());
    QCOMPARE(initial_velocity_num, velocities);
    QCOMPARE(element_contact_num, contacts);
    QVERIFY(!explicit_state.active);
  }

  void quit_during_a_run_cancels_it_and_closes_the_window() {
    load_slow_model();
    const qint64 full_run_ms = timed_static_run();
    StdoutCapture quiet;
    static_action()->trigger();

    QTRY_VERIFY_WITH_TIMEOUT(window_->progressPhase().startsWith("factorisation"), 60000);
    QElapsedTimer clock;
    clock.start();
    window_->close();
    QVERIFY(window_->isVisible());  // not before the run has stopped
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), full_run_ms / 2);
    QVERIFY(!window_->commandRunning());
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<AnalysisThreadTest>(argc, argv);
}

#include "test_analysis_thread.moc"
