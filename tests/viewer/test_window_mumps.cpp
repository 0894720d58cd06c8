// The distributed solver from the window: its analyses run on the window's worker thread, which
// starts MPI (as one rank) at the first MUMPS factorisation; the static result is the sparse
// solver's, a second run finds MPI started, and the program ends it when it exits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/main_window.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

const char* const beam_model =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
    "  beam blue STEEL RECT 0.2 0.3 2 3 4 20 0 0 0 0 0 0\n%\nboundary_condition\n"
    "  base xy inf 0 0 0 0 0 0\n%\napply_force\n  tip area x 1000 -1 1 -1 1 2 2\n%\nEND\n";

double relative_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double diff = 0.0, size = 0.0;
  for (size_t k = 0; k < b.size(); k++) {
    diff = std::max(diff, std::fabs(a[k] - b[k]));
    size = std::max(size, std::fabs(b[k]));
  }
  return diff / size;
}

}  // namespace

class WindowMumpsTest : public QObject {
  Q_OBJECT

 private:
  MainWindow* window_ = nullptr;

  void wait_for_command() { QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 120000); }

  // The displacements of a static run of the beam with the given solver.
  std::vector<double> static_run(const char* solver) {
    std::strcpy(SOLVER, solver);
    StdoutCapture quiet;
    window_->openModelFile("beam.txt");
    wait_for_command();
    for (QAction* a : window_->analysisMenu()->actions())
      if (a->text().remove('&') == "Static") a->trigger();
    wait_for_command();
    return std::vector<double>(mode_vec.begin(), mode_vec.begin() + fn_free);
  }

 private slots:
  void initTestCase() {
    std::ofstream("beam.txt") << beam_model;
    StdoutCapture quiet;
    window_ = new MainWindow;
    QVERIFY(viewer_test::show_and_wait(window_));
  }
  void cleanupTestCase() { delete window_; }

  void static_runs_with_mumps_give_the_sparse_result() {
    const std::vector<double> sparse = static_run("SPARSE");
    QVERIFY(window_->statusState().startsWith("Static finished in "));
    for (int run = 0; run < 2; run++) {
      const std::vector<double> mumps = static_run("MUMPS");
      QVERIFY(window_->statusState().startsWith("Static finished in "));
      QCOMPARE(mumps.size(), sparse.size());
      QVERIFY2(relative_difference(mumps, sparse) < 1e-10,
               qPrintable(QString::number(relative_difference(mumps, sparse))));
    }
    std::strcpy(SOLVER, "SKYLINE");
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<WindowMumpsTest>(argc, argv);
}

#include "test_window_mumps.moc"
