// The History dock in the window: an explicit run's history arrives while it goes and whole at
// its end, with the wall's force against its travel by default; a static run keeps none; Open
// Disp. File brings the run's history file back with its frames.
#include <QComboBox>
#include <QTabWidget>
#include <fstream>
#include <vector>

#include "app/main_window.h"
#include "model/model_store.h"
#include "viewer/history_dock.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

// A steel block 20 x 20 x 40 mm on the floor, a wall coming down on it at 5 m/s.
const char* const block_model =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\nparameter\n  mm 0.001\n%\n"
    "part_info\n  block blue STEEL RECT 20*mm 20*mm 40*mm 2 2 4 0 0 0 0 0 0\n%\n"
    "boundary_condition\n  floor xy inf 0 0 0 0 0 0\n%\n"
    "apply_force\n  top node z -100 0 0 40*mm\n%\nEND\n";
const char* const block_analysis =
    "block explicit\nd_time 1e-7\nend_time 4e-4\noutput_frequency 400\nC_alfa 0.0\n"
    "Gravity off\nPlastic off\nElement_contact off\n"
    "RIGID_WALL\ntop plane z - 2e-3 0.3 0.1 1e9 -0.1 0.1 -0.1 0.1 0.04 0.05 0 0 -5*time\n%\nEND\n";

}  // namespace

class WindowHistoryTest : public QObject {
  Q_OBJECT

  MainWindow* window_ = nullptr;

  QAction* action(const QString& text) {
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }

  void run(const QString& command) {
    StdoutCapture quiet;
    action(command)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 120000);
  }

 private slots:
  void initTestCase() {
    std::ofstream("block.txt") << block_model;
    std::ofstream("block.ana") << block_analysis;
    StdoutCapture quiet;
    window_ = new MainWindow;
    window_->resize(1000, 700);
    QVERIFY(viewer_test::show_and_wait(window_));
    window_->openModelFile("block.txt");
    QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 60000);
  }
  void cleanupTestCase() { delete window_; }

  void explicit_run_fills_the_dock_as_it_goes_and_at_its_end() {
    HistoryDock* dock = window_->historyDock();
    action("History")->trigger();
    QVERIFY(dock->isVisible());
    // Queued after the window's own slot, which hands the dock the worker's latest rows, and
    // before the run's end, which the worker posts later.
    std::vector<std::size_t> live_rows;
    const QMetaObject::Connection watch = connect(window_, &MainWindow::historyReported, this, [&] {
      live_rows.push_back(dock->table().row_count());
    });
    run("Explicit");
    disconnect(watch);
    QVERIFY(run_history.row_count() > 1000);
    QCOMPARE(dock->table().row_count(), run_history.row_count());
    QVERIFY(dock->table().values == run_history.values);
    QVERIFY(!live_rows.empty());
    QVERIFY(live_rows.front() > 0);
    QVERIFY(live_rows.front() < run_history.row_count());
    QCOMPARE(dock->xColumn()->currentText(), QString("wall_top_travel [m]"));
    QCOMPARE(dock->yColumn()->currentText(), QString("wall_top_normal [N]"));
    QCOMPARE(dock->tabs()->tabText(1), QString("Energies"));
  }

  void static_run_keeps_no_history_and_a_disp_file_brings_it_back() {
    const HistoryTable explicit_history = run_history;
    run("Static");
    QCOMPARE(run_history.row_count(), std::size_t(0));
    QCOMPARE(window_->historyDock()->table().row_count(), std::size_t(0));
    {
      StdoutCapture quiet;
      window_->openDispFile("log/disp_block.txt");
    }
    QCOMPARE(window_->historyDock()->table().names, explicit_history.names);
    QCOMPARE(window_->historyDock()->table().row_count(), explicit_history.row_count());
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<WindowHistoryTest>(argc, argv);
}

#include "test_window_history.moc"
