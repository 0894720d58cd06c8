// Model > Open File on a mesh file: the import writes the model file and makes it the current
// model; a file that cannot be used leaves the model that was open.
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "model/model_store.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

// Two tetrahedra of an Abaqus deck.
const char* const deck =
    "*HEADING\ntwo tetrahedra\n*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n"
    "5, 1, 1, 1\n*ELEMENT, TYPE=C3D4, ELSET=ALL\n1, 1, 2, 3, 4\n2, 2, 3, 4, 5\n";

}  // namespace

class WindowImportTest : public QObject {
  Q_OBJECT

 private:
  MainWindow* window_ = nullptr;

  void import(const std::string& file, const std::string& output) {
    ImportOptions options;
    options.file = file;
    options.output = output;
    StdoutCapture quiet;
    window_->importFile(options);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->commandRunning(), 120000);
  }

 private slots:
  void initTestCase() {
    std::ofstream("tets.inp") << deck;
    StdoutCapture quiet;
    window_ = new MainWindow;
    window_->resize(800, 600);
    QVERIFY(viewer_test::show_and_wait(window_));
  }
  void cleanupTestCase() { delete window_; }

  void imported_deck_becomes_the_current_model() {
    import("tets.inp", "tets_model.txt");
    QCOMPARE(window_->statusState(), QString("loaded"));
    QVERIFY(window_->statusModel().endsWith("tets_model.txt"));
    QVERIFY(std::filesystem::exists("tets_model.txt"));
    QCOMPARE(element_num, 2);
    QCOMPARE(element_type, quarzel::ElementType::tetra4);
  }

  void file_that_cannot_be_used_keeps_the_open_model() {
    import("absent.inp", "absent_model.txt");
    QCOMPARE(window_->statusState(), QString("load failed"));
    QVERIFY(!std::filesystem::exists("absent_model.txt"));
    QCOMPARE(element_num, 2);
    QVERIFY(window_->messages().join('\n').contains("absent.inp"));
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<WindowImportTest>(argc, argv);
}

#include "test_window_import.moc"
