// What a user of the window gets from each command: earlier result files kept, every model
// opened as in a fresh process, and the outcome of every command in the status bar, the
// Messages pane and the picture.
#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/safe_file.h"
#include "results/disp_file.h"
#include "results/result_file.h"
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

 private slots:
  void initTestCase() {
    std::ofstream("block.txt") << block_model;
    std::ofstream("block.ana") << block_analysis;
    StdoutCapture quiet;
    window_ = new MainWindow;
    window_->resize(800, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QTRY_VERIFY(window_->view()->isValid());
  }
  void cleanupTestCase() { delete window_; }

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
    QVERIFY(std::filesystem::exists("log/disp_block.txt"));
    QCOMPARE(checksum(result), before);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("log"))
      if (e.path().filename().string().find("result_block.txt") != std::string::npos)
        left.push_back(e.path().filename().string());
    QCOMPARE(left, std::vector<std::string>({"result_block.txt"}));  // no copy left beside it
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
