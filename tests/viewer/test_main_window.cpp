// The main window: menus, their start states, the contour and view menu logic, the mode keys,
// the control strip and the file dialogs.
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <fstream>

#include "app/main_window.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"
#include "results/disp_file.h"
#include "viewer/frame_setup.h"
#include "viewer_test_support.h"

using namespace quarzel;
using viewer_test::StdoutCapture;

namespace {

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
  // Watches a widget through an event filter, so the widget needs no change. The destructor uses
  // the pointer again, so the widget must outlive the counter.
  explicit PaintCounter(QWidget* w) : widget(w) { w->installEventFilter(this); }
  ~PaintCounter() override { widget->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) count++;
    // Returning false passes the event on, so the widget still paints while it is being counted.
    return false;
  }
  QWidget* widget;
  int count = 0;
};

}  // namespace

// One window serves all the slots, and it works on the same global state that the tests read and
// set. Qt Test runs the slots in the order they are declared, so several depend on what earlier
// ones leave behind: the checks of start values hold only because the slots before them put the
// toggles, contour and boxes back.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase and deleted in cleanupTestCase. The slots borrow it.
  MainWindow* window_ = nullptr;

  // Matches the title with its mnemonic sign, as in "&View". Separators are included as empty
  // texts, which is why the expected lists contain "". An unknown title gives an empty list.
  QStringList action_texts(const QString& menu_title) {
    for (QAction* m : window_->menuBar()->actions()) {
      if (m->text() != menu_title) continue;
      QStringList texts;
      for (QAction* a : m->menu()->actions()) texts << a->text();
      return texts;
    }
    return {};
  }

  // Takes its argument by value, so the signs are removed from a copy.
  static QStringList plain(QStringList texts) {
    for (QString& t : texts) t.remove('&');
    return texts;
  }

  // Triggering an action toggles its check and runs its slot as a mouse click would, without
  // opening the menu.
  void click_contour(int i) { window_->contourAction(i)->trigger(); }

  // Reads the checks from the actions, not from contour_type, so a test can confirm that the two
  // agree.
  QList<int> checked_contours() {
    QList<int> checked;
    for (int i = 0; i < contour_num; i++)
      if (window_->contourAction(i)->isChecked()) checked << i;
    return checked;
  }

 private slots:
  // Construction and first display are captured separately to tell which step prints what. The
  // inner block ends the first capture before the second one starts.
  void initTestCase() {
    {
      StdoutCapture construction;
      window_ = new MainWindow;
      QCOMPARE(QString::fromStdString(construction.text()), QString(" Qt timer 50[ms]\n"));
    }
    StdoutCapture out;
    QVERIFY(viewer_test::show_and_wait(window_));
    // Forces a rendered frame, so the GL initialisation and its log lines are done before the text
    // is read.
    window_->view()->grabFramebuffer();
    const std::string log = out.text();
    // The first initialisation reads the settings and sets the start-up defaults, then the GL
    // state.
    QVERIFY2(log.find(" Qt timer 50[ms]\n") == std::string::npos,
             log.c_str());  // printed at construction
    QVERIFY2(log.find("SETTING FILE OPEN !!") != std::string::npos, log.c_str());
    QVERIFY2(log.find("max_length = 1.000e+00") != std::string::npos, log.c_str());
    // The start-up store is a placeholder with one mode and one node, not an empty one.
    QCOMPARE(mode_num, 1);
    QCOMPARE(point_num, 1);
  }

  void cleanupTestCase() { delete window_; }

  // Idle, the view draws nothing; an eigen mode oscillates by itself, one phase per 50 ms tick,
  // until the oscillation is paused; input repaints once.
  void the_view_repaints_only_while_the_picture_moves() {
    PaintCounter paints(window_->view());
    // 300 ms covers about six timer ticks, none of which may cause a paint while nothing moves.
    QTest::qWait(300);
    QCOMPARE(paints.count, 0);
    viewer_test::fill_block_model(2, 1, 1, 2, 1, 1, 1, 1);
    ana_type = AnalysisType::eigen;
    // A single non-zero displacement, the x of node 1, gives the mode something to move.
    mode_vec[3] = 1.0;
    // One request starts the cycle. The repaints counted next have to come from the oscillation
    // itself.
    window_->view()->update();
    QTRY_VERIFY(paints.count >= 4);
    QCOMPARE(window_->view()->animating(), true);
    oscillation_on = 0;
    // Lets a repaint that was already requested arrive before the count is taken. Without this
    // pause a late one would look like a repaint during the pause.
    QTest::qWait(100);
    const int paused = paints.count;
    QTest::qWait(300);
    QCOMPARE(paints.count, paused);
    // A changed contour asks for exactly one repaint. The further wait shows that it does not
    // restart the cycle.
    window_->contourAction(0)->trigger();
    QTRY_COMPARE(paints.count, paused + 1);
    QTest::qWait(200);
    QCOMPARE(paints.count, paused + 1);
    oscillation_on = 1;
    // Puts the Mises contour, the start store and the flags back, because
    // view_toggles_start_as_documented later expects contour 4 to be the only one checked.
    window_->contourAction(4)->trigger();
    set_start_store();
    result_shown = 0;
    ana_type = AnalysisType::eigen;
  }

  // The menus keep their texts in order; every item of a menu has a mnemonic no other item of
  // it has (the Contour menu's three strain shears have none: its texts have too few letters).
  void menus_keep_their_texts_with_a_mnemonic_each() {
    QStringList menus;
    for (QAction* m : window_->menuBar()->actions()) menus << m->text();
    QCOMPARE(menus, QStringList({"&Model", "&View", "&Analysis", "&Result", "&Contour"}));
    QCOMPARE(plain(action_texts("&Model")),
             QStringList({"Open Model File", "Update Model", "Open Result File", "Open Disp. File",
                          "Exit"}));
    QCOMPARE(plain(action_texts("&View")), QStringList({"Node",
                                                        "Shape",
                                                        "Wire",
                                                        "Fem",
                                                        "Axes",
                                                        "Part Axes",
                                                        "B.C.",
                                                        "Text",
                                                        "Force",
                                                        "Rigid Element",
                                                        "Rigid Wall",
                                                        "Element Contact",
                                                        "Contour Bar",
                                                        "Part Name",
                                                        "Dimension",
                                                        "Fem infomation",
                                                        "",
                                                        "Camera",
                                                        "Messages",
                                                        "History"}));
    QCOMPARE(plain(action_texts("&Analysis")),
             QStringList({"Static", "Eigen(Subspace)", "Eigen(Lanczos)", "Explicit",
                          "Explicit(Real Time)", "Nonlinear Static", "", "Run Last Analysis"}));
    QCOMPARE(plain(action_texts("&Result")),
             QStringList({"Start Animation", "Save Image...", "Export VTK..."}));
    QCOMPARE(plain(action_texts("&Contour")),
             QStringList({"Disp. Mag.", "Disp. x", "Disp. y", "Disp. z", "Mises Stress",
                          "Stress xx", "Stress yy", "Stress zz", "Stress xy", "Stress yz",
                          "Stress xz", "Strain xx", "Strain yy", "Strain zz", "Strain xy",
                          "Strain yz", "Strain xz", "Part Color", "Plastic Strain"}));
    // The key is the letter after the sign, as x in "E&xit". It is compared in lower case because
    // mnemonics ignore case. Keys need to differ only within one menu, hence a fresh list per
    // menu.
    for (QMenu* menu : window_->findChildren<QMenu*>()) {
      QStringList keys;
      int without = 0;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const int at = a->text().indexOf('&');
        if (at < 0) {
          without++;
          continue;
        }
        const QString key = a->text().mid(at + 1, 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(menu->title() + ": " + a->text()));
        keys << key;
      }
      // Only the Contour menu may have items without a key, and then exactly three. A fourth one
      // fails here, and so does a key added to one of the three without changing this number.
      QCOMPARE(without, menu->title() == "&Contour" ? 3 : 0);
    }
  }

  void exit_has_the_quit_shortcut() {
    QAction* exit = nullptr;
    for (QAction* m : window_->menuBar()->actions())
      for (QAction* a : m->menu()->actions())
        if (a->text() == "E&xit") exit = a;
    QVERIFY(exit);
    QCOMPARE(exit->shortcuts(), QKeySequence::keyBindings(QKeySequence::Quit));
    // The quit bindings depend on the platform. Two empty lists would also be equal, so the
    // comparison above is not enough by itself.
    QVERIFY(!exit->shortcuts().isEmpty());
  }

  void view_toggles_start_as_documented() {
    // In the order of the View menu these are Part Axes, Rigid Element, Element Contact, Part Name
    // and Dimension.
    const int unchecked[] = {5, 9, 11, 13, 14};
    for (int i = 0; i < view_toggle_num; i++) {
      const bool expected =
          std::find(std::begin(unchecked), std::end(unchecked), i) == std::end(unchecked);
      QVERIFY(window_->viewAction(i)->isCheckable());
      QCOMPARE(window_->viewAction(i)->isChecked(), expected);
      // The check mark and the integer behind it are stored separately, so both are compared with
      // the expected state.
      QCOMPARE(*view_toggle(i), expected ? 1 : 0);
    }
    QCOMPARE(checked_contours(), QList<int>({4}));
    QCOMPARE(contour_type, 4);
  }

  // The items act as an exclusive group that can also be emptied: a click on another item moves
  // the check, and a click on the checked one clears it and sets contour_type to -1. Each step
  // starts from the state the previous one left, so their order matters.
  void contour_menu_keeps_one_check() {
    struct Step {
      int click;
      int type_after;
      QList<int> checked_after;
    };
    const Step steps[] = {
        {1, 1, {1}},     // Disp. x while Mises is checked: only Disp. x stays
        {16, 16, {16}},  // the last strain item
        {16, -1, {}},    // clicking the checked item again clears every check
        {0, 0, {0}},     // from none to the first item
        {17, 17, {17}},  // part colour
        {4, 4, {4}},     // back to the start state
    };
    for (const Step& s : steps) {
      click_contour(s.click);
      QCOMPARE(contour_type, s.type_after);
      QCOMPARE(checked_contours(), s.checked_after);
    }
  }

  // Each of the three actions is clicked twice over the six cases, so the toggles end as they
  // began. The expected log depends on the clicks before it, so a case cannot be moved or removed
  // alone.
  void view_menu_sets_toggles_and_reports_node_and_shape() {
    struct Case {
      int action;
      const char* log;
    };
    // Unchecking Node: only Shape is reported; any later click reports whatever of the two is
    // checked.
    const Case cases[] = {
        {0, "View Menu [1] is Checked\n"},
        {7, "View Menu [1] is Checked\n"},
        {0, "View Menu [0] is Checked\nView Menu [1] is Checked\n"},
        {1, "View Menu [0] is Checked\n"},
        {1, "View Menu [0] is Checked\nView Menu [1] is Checked\n"},
        {7, "View Menu [0] is Checked\nView Menu [1] is Checked\n"},
    };
    for (const Case& c : cases) {
      StdoutCapture out;
      window_->viewAction(c.action)->trigger();
      QCOMPARE(QString::fromStdString(out.text()), QString(c.log));
      // Goes through all the toggles, not just the clicked one, to catch a click that changes a
      // neighbour.
      for (int i = 0; i < view_toggle_num; i++)
        QCOMPARE(*view_toggle(i), window_->viewAction(i)->isChecked() ? 1 : 0);
    }
    QCOMPARE(view_text, 1);
  }

  // A key press logs a header, and only R and T add a line and change the mode. A and Space are
  // placed after a switch to show that other keys keep the mode just set, whichever it is.
  void keys_t_and_r_switch_the_drag_mode() {
    struct Case {
      Qt::Key key;
      int translate, rotate;
      const char* log;
    };
    const Case cases[] = {
        {Qt::Key_R, 0, 1, "keyPressEvent:\n   r\n"},
        {Qt::Key_A, 0, 1, "keyPressEvent:\n"},
        {Qt::Key_T, 1, 0, "keyPressEvent:\n   t\n"},
        {Qt::Key_Space, 1, 0, "keyPressEvent:\n"},
    };
    QAction* rotate = nullptr;
    // The tool bar action has no accessor here, so it is found by its text. Renaming it makes the
    // check below fail.
    for (QAction* a : window_->findChildren<QAction*>())
      if (a->text() == "Rotate (R)") rotate = a;
    QVERIFY(rotate);
    for (const Case& c : cases) {
      StdoutCapture out;
      QTest::keyClick(window_, c.key);
      QCOMPARE(QString::fromStdString(out.text()), QString(c.log));
      QCOMPARE(translate_mode, c.translate);
      QCOMPARE(rotate_mode, c.rotate);
      // The tool bar's toggle and the status bar show the mode.
      QCOMPARE(rotate->isChecked(), c.rotate == 1);
      // Any label of the status bar may carry the text, so the test does not depend on their
      // order.
      bool shown = false;
      for (QLabel* l : window_->statusBar()->findChildren<QLabel*>())
        shown = shown || l->text() == (c.rotate ? "left drag: rotate (T: pan)"
                                                : "left drag: pan (R: rotate)");
      QVERIFY(shown);
    }
    // R goes to the window also from a spin box, which keeps its value.
    QSpinBox* box = window_->findChildren<QSpinBox*>()[0];
    // A focused spin box gets key presses first, so this is where a mode key could be lost.
    box->setFocus();
    const int value = box->value();
    {
      StdoutCapture quiet;
      QTest::keyClick(box, Qt::Key_R);
    }
    QCOMPARE(rotate_mode, 1);
    QCOMPARE(box->value(), value);
    // Also brings back the pan mode that the window started with.
    rotate->trigger();  // the toggle itself: back to panning
    QCOMPARE(translate_mode, 1);
    window_->view()->setFocus();
  }

  // The same drag means a rotation or a pan depending on the last mode key, and each must leave
  // the other's state alone. Trackball and shift are reset first because they are global and hold
  // whatever earlier input left.
  void r_then_drag_rotates_and_t_pans() {
    GLWidget* view = window_->view();
    trackball_reset(trackball);
    view_shift[0] = view_shift[1] = view_shift[2] = 0.0;
    // Integer division: for an odd width the drag is slightly shorter than half. With 801 pixels
    // it is 400, so the angle is computed from 400/801 of a turn below and not assumed to be
    // exactly half a turn.
    const int half = view->width() / 2;
    QTest::keyClick(window_, Qt::Key_R);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, {10, 20});
    QTest::mouseMove(view, {10 + half, 20});
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, {10 + half, 20});
    const double u = double(half) / view->width();  // half the width, to a pixel
    // A drag over the full width is one turn, so u is the fraction of a turn. For a rotation about
    // the vertical axis the first matrix entry is the cosine of that angle.
    QVERIFY(std::fabs(trackball.matrix[0] - std::cos(2 * M_PI * u)) < 1e-9);
    QCOMPARE(view_shift[0], 0.0);
    QTest::keyClick(window_, Qt::Key_T);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, {10, 20});
    QTest::mouseMove(view, {110, 20});
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, {110, 20});
    // A pan is measured in model units: 100 pixels times the size of one pixel at the model's
    // centre, so the model follows the cursor.
    QVERIFY(std::fabs(view_shift[0] -
                      100 * pixel_size_at_centre(max_length, view_shift, view->height())) < 1e-12);
    QVERIFY(std::fabs(trackball.matrix[0] - std::cos(2 * M_PI * u)) < 1e-9);
  }

  // The boxes are found by type and used by position, so the counts are checked first. Adding a
  // box to the window shifts these positions and the table of ranges.
  void control_strip_ranges_and_slots() {
    const QList<QSpinBox*> ints = window_->findChildren<QSpinBox*>();
    QCOMPARE(ints.size(), 2);
    for (QSpinBox* b : ints) {
      QCOMPARE(b->minimum(), 1);
      QCOMPARE(b->maximum(), 9999);
      QCOMPARE(b->singleStep(), 1);
      QCOMPARE(b->value(), 1);
      QCOMPARE(b->width(), 50);
    }
    struct Range {
      double lo, hi, step, start;
    };
    // In order: the model's transparency value, Mode Scale and the three components of the light
    // position.
    const Range ranges[] = {{0.01, 1.0, 0.01, 1.0},
                            {0.1, 1e6, 0.1, 1.0},
                            {-10.0, 10.0, 0.01, 1.0},
                            {-10.0, 10.0, 0.01, 1.0},
                            {-10.0, 10.0, 0.01, 1.0}};
    const QList<QDoubleSpinBox*> decimals = window_->findChildren<QDoubleSpinBox*>();
    QCOMPARE(decimals.size(), 5);
    for (int i = 0; i < 5; i++) {
      QCOMPARE(decimals[i]->minimum(), ranges[i].lo);
      QCOMPARE(decimals[i]->maximum(), ranges[i].hi);
      QCOMPARE(decimals[i]->singleStep(), ranges[i].step);
      QCOMPARE(decimals[i]->value(), ranges[i].start);
      QCOMPARE(decimals[i]->width(), i == 1 ? 80 : 50);  // Mode Scale shows up to 1e6
    }
    decimals[0]->setValue(0.5);
    QCOMPARE(model_trans, 0.5f);
    // Returns to the start value through the box, which keeps the box and model_trans in step.
    decimals[0]->setValue(1.0);
    decimals[1]->setValue(2.0);
    QCOMPARE(mode_scale, 2.0f);
    decimals[1]->setValue(1.0);
    for (int i = 0; i < 3; i++) {
      // Gives -3.5, -2.5 and -1.5, which a float holds exactly, so the comparison needs no
      // tolerance.
      decimals[2 + i]->setValue(-3.5 + i);
      QCOMPARE(light_pos[i], static_cast<float>(-3.5 + i));
    }
    // Frame and mode boxes clamp i_anime to 1 .. mode_num.
    mode_num = 4;
    ints[0]->setValue(3);
    QCOMPARE(i_anime, 3);
    // The box itself accepts up to 9999, so the limit has to be applied when the value is taken
    // over: 9 becomes 4, the number of modes.
    ints[1]->setValue(9);
    QCOMPARE(i_anime, 4);
    ints[1]->setValue(2);
    QCOMPARE(i_anime, 2);
    mode_num = 1;
  }

  void start_animation_restarts_at_frame_one() {
    // Starts away from frame 1, as otherwise the restart could not be seen.
    i_anime = 3;
    animation_on = 0;
    for (QAction* m : window_->menuBar()->actions())
      if (m->text() == "&Result") m->menu()->actions().front()->trigger();
    QCOMPARE(i_anime, 1);
    QCOMPARE(animation_on, 1);
    // Stops the animation so that the view does not go on advancing frames during later slots.
    animation_on = 0;
  }

  // Each open dialog says what it opens, starts where such files are and lists them first; a
  // cancelled one changes nothing.
  void file_dialogs_say_what_they_open_and_cancel_changes_nothing() {
    struct Case {
      // A pointer to the member function lets one loop drive all three dialogs.
      void (MainWindow::*open)();
      const char* caption;
      QStringList filters;
      QString folder;
    };
    const Case cases[] = {
        {&MainWindow::showInputFileDialog,
         "Open Model File",
         {"Model Files (*.txt)",
          "Meshes and CAD Files (*.msh *.inp *.step *.stp *.igs *.iges *.brep)", "All Files (*)"},
         QDir::current().canonicalPath()},
        {&MainWindow::showResultFileDialog,
         "Open Result File",
         {"Result Files (result_*)", "All Files (*)"},
         QDir("log").canonicalPath()},
        {&MainWindow::showDispFileDialog,
         "Open Disp. File",
         {"Displacement History Files (disp_*)", "All Files (*)"},
         QDir("log").canonicalPath()},
    };
    const std::string model_before = model_file_name, result_before = result_file_name;
    for (const Case& c : cases) {
      QString caption, folder;
      QStringList filters;
      // The call that opens the dialog does not return until the dialog closes, so the inspection
      // is scheduled beforehand and runs inside the dialog's own event loop. If no file dialog is
      // active by then, the texts stay empty and the comparisons below fail.
      QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        // Both sides are canonical paths, so a symbolic link in the working folder does not make
        // equal folders look different.
        folder = QDir(dialog->directory()).canonicalPath();
        // Cancels the dialog. Without this the opening call would wait forever.
        dialog->reject();
      });
      StdoutCapture out;
      (window_->*c.open)();
      QCOMPARE(caption, QString(c.caption));
      QCOMPARE(filters, c.filters);
      QCOMPARE(folder, c.folder);
      QCOMPARE(QString::fromStdString(out.text()), QString());
      QCOMPARE(std::string(model_file_name), model_before);
      QCOMPARE(std::string(result_file_name), result_before);
    }
  }

  void startup_model_is_loaded_after_the_first_initialisation() {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a window reads it.
    std::ofstream("one_block.txt") << "One block.\nmaterial_info\n  STEEL 7800 2.06e11 0.3\n%\n"
                                      "parameter\n  mm 0.001\n%\npart_info\n"
                                      "  block blue STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0\n%\n"
                                      "boundary_condition\n%\napply_force\n%\nEND\n";
    // The fixture's window draws a copy while the second window's worker holds the store.
    ModelStore held = model_store;
    window_->view()->drawFrom(held);
    MainWindow second(nullptr, "one_block.txt");
    // The spy must be in place before the window is shown, because loading follows the first
    // initialisation and a signal sent earlier would be missed.
    QSignalSpy loaded(&second, &MainWindow::commandFinished);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // Wait for the command to finish before touching model_store, which the worker uses until
    // then.
    QTRY_COMPARE(loaded.count(), 1);
    // The copy is local to this slot, so the view goes back to the shared store before the slot
    // ends.
    window_->view()->drawFrom(model_store);
    QCOMPARE(std::string(model_file_name), std::string("one_block.txt"));
    QCOMPARE(element_num, 1);
    QCOMPARE(point_num, 8);
    QCOMPARE(max_length, 1.0);
  }

  // A history read with "Open Disp. File" plays back as a fresh one: Start Animation shows
  // frames 2, 3, ... mode_num on successive repaints and stays on the last.
  void a_read_history_plays_back() {
    std::ofstream("two_blocks.txt") << "material_info\n  STEEL 7800 2.06e11 0.3\n%\n"
                                       "part_info\n  block blue STEEL RECT 2 1 1 2 1 1 0 0 0 0 0 "
                                       "0\n%\nboundary_condition\n%\napply_force\n%\nEND\n";
    {
      StdoutCapture quiet;
      window_->openModelFile("two_blocks.txt");
      // The model is loaded in the background. The results below are sized by fn, so they can be
      // filled only once loading is done.
      QTRY_VERIFY(!window_->commandRunning());
    }
    QCOMPARE(element_num, 2);
    ana_type = AnalysisType::nonlinear_static;
    mode_num = 4;
    mode_order = {0, 1, 2, 3};
    mode_vec.assign(4 * static_cast<size_t>(fn), 0.0);
    // i / fn is an integer division that yields the frame index, so frame 1 is filled with 0.001
    // and frame 4 with 0.004.
    for (size_t i = 0; i < mode_vec.size(); i++) mode_vec[i] = 1e-3 * (i / fn + 1);
    // Five stress vectors for each of the four frames, 5 · 4 = 20.
    node_stress.assign(20 * static_cast<size_t>(fn), 1.0);
    {
      StdoutCapture quiet;
      QVERIFY(write_disp_file());
    }
    // Overwrites the type, the frame count and the vectors, so the values checked after reading
    // can only come from the file.
    ana_type = AnalysisType::linear_static;
    mode_num = 1;
    mode_vec.assign(fn, 0.0);
    {
      StdoutCapture out;
      window_->openDispFile("log/disp_two_blocks.txt");
      QVERIFY2(out.text().find("FILE CLOSE !!\n") != std::string::npos, out.text().c_str());
    }
    QCOMPARE(ana_type, quarzel::AnalysisType::nonlinear_static);
    QCOMPARE(mode_num, 4);
    window_->start_animation();
    QList<int> frames;
    for (int k = 0; k < 5; k++) {
      // The ticks are given by hand, and the grab forces the repaint on which the frame advances.
      // No events are processed in this loop, so the real timer does not add ticks of its own.
      window_->view()->advanceGears();  // one tick of the timer
      window_->view()->grabFramebuffer();
      frames << i_anime;
    }
    // Five ticks for four frames: the start shows frame 1, three ticks reach frame 4, and the two
    // extra ones show that it neither wraps round nor runs past the end. The animation has then
    // switched itself off.
    QCOMPARE(frames, QList<int>({2, 3, 4, 4, 4}));
    QCOMPARE(animation_on, 0);
    mode_num = 1;
    i_anime = 1;
  }

  // The export action asks for a folder; cancelled, nothing is written; a folder gets the grid
  // and its collection, named after the model.
  void vtk_export_asks_for_a_folder_and_writes_into_it() {
    ana_type = AnalysisType::linear_static;
    mode_num = 6;
    // Six vectors of three components per node, 6 · 3 = 18, to match mode_num.
    mode_vec.assign(18 * static_cast<size_t>(point_num), 0.0);
    // Removes what an earlier run left. Otherwise the check that a cancelled dialog writes nothing
    // would fail.
    QDir("vtk_out").removeRecursively();
    bool seen = false;
    // As with the file dialogs, the check is scheduled before the blocking call. A failed check in
    // here leaves only the lambda, so the flag is tested again after the dialog has closed.
    QTimer::singleShot(200, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      seen = true;
      QCOMPARE(dialog->windowTitle(), QString("Export VTK"));
      QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
      dialog->reject();
    });
    for (QAction* m : window_->menuBar()->actions())
      if (m->text() == "&Result")
        for (QAction* a : m->menu()->actions())
          if (a->text() == "Export &VTK...") a->trigger();
    QVERIFY(seen);
    QVERIFY(!QDir("vtk_out").exists());
    StdoutCapture out;
    // Calls the export directly with a folder, which is the step that follows an accepted dialog.
    window_->exportVtk("vtk_out");
    // A static result is one state, so a single grid is written although mode_num is 6.
    QVERIFY2(out.text().find("VTK export: 1 grid(s)") != std::string::npos, out.text().c_str());
    // Drops the folder and the last suffix: "two_blocks.txt" gives "two_blocks", so the files are
    // two_blocks.pvd and two_blocks_0.vtu.
    const std::string stem = QFileInfo(model_file_name).completeBaseName().toStdString();
    QVERIFY(QFileInfo::exists(QString::fromStdString("vtk_out/" + stem + ".pvd")));
    QVERIFY(QFileInfo::exists(QString::fromStdString("vtk_out/" + stem + "_0.vtu")));
  }

  void chosen_names_are_echoed_and_stored() {
    // Cleared first, so that the 1 found below must come from this call.
    result_file_given = 0;
    {
      StdoutCapture out;
      window_->openDispFile("log/disp_block.txt");
      // rfind with position 0 tests for a prefix: the echo has to be the first output, and what
      // follows it is left open.
      QVERIFY(out.text().rfind("filename=log/disp_block.txt\n", 0) == 0);
    }
    QCOMPARE(std::string(result_file_name), std::string("log/disp_block.txt"));
    QCOMPARE(result_file_given, 1);
    // A name longer than the 255-character buffer is refused, not cut to another file's name.
    const std::string before = model_file_name;
    StdoutCapture out;
    // 300 characters are more than the buffer takes. The message must appear and the previous name
    // must stay as it was.
    window_->openModelFile(QString(300, 'a'));
    QVERIFY(out.text().find("too long") != std::string::npos);
    QCOMPARE(std::string(model_file_name), before);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<MainWindowTest>(argc, argv);
}

#include "test_main_window.moc"
