// The History dock and the chart it shares with --plot: the run's default columns, axes named
// with units, a curve in the picture, rows added while a run goes on, another run's columns,
// and the saved CSV and PNG.
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>

#include "results/history_file.h"
#include "viewer/history_chart.h"
#include "viewer/history_dock.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

// time, a wall's travel and force (a ramp to a plateau), two energies; n rows.
HistoryTable wall_history(int rows) {
  HistoryTable t;
  t.add_column("time", "s");
  const int travel = t.add_column("wall_top_travel", "m");
  const int force = t.add_column("wall_top_normal", "N");
  const int kinetic = t.add_column("kinetic_energy", "J");
  const int plastic = t.add_column("plastic_dissipation", "J");
  for (int r = 0; r < rows; r++) {
    const double time = 1e-6 * r, x = 20 * time;
    const double f = 1.5e5 * (1 - std::exp(-x / 2e-4));
    const double row[] = {time, x, f, 50.0 * (1 - std::exp(-r / 10.0)), 1.5e5 * x};
    t.add_row(row);
  }
  t.charts.push_back({"Wall force against travel", travel, {force}});
  t.charts.push_back({"Energies", 0, {kinetic, plastic}});
  return t;
}

// Pixels of a strong colour (the curves) and dark grey ones (text, axes) in a region.
struct PixelCount {
  int coloured = 0, dark = 0, columns_with_colour = 0;
};

PixelCount count_pixels(const QImage& image, QRect region) {
  PixelCount c;
  region &= image.rect();
  for (int x = region.left(); x <= region.right(); x++) {
    bool coloured_column = false;
    for (int y = region.top(); y <= region.bottom(); y++) {
      const QColor p = image.pixelColor(x, y);
      const int hi = std::max({p.red(), p.green(), p.blue()});
      const int lo = std::min({p.red(), p.green(), p.blue()});
      if (hi - lo > 90) {
        c.coloured++;
        coloured_column = true;
      } else if (hi < 110) {
        c.dark++;
      }
    }
    c.columns_with_colour += coloured_column;
  }
  return c;
}

QString axis_text(QChart* chart, Qt::Orientation o) {
  return chart->axes(o).front()->titleText();
}

}  // namespace

class HistoryDockTest : public QObject {
  Q_OBJECT

 private slots:
  void default_chart_has_named_axes_and_a_curve() {
    const HistoryTable t = wall_history(300);
    const QImage image = render_history_chart(t, 0, 900, 600);
    QCOMPARE(image.size(), QSize(900, 600));
    // The curve crosses most of the plot's width; the axis titles and labels are text beside
    // and below it.
    const PixelCount plot = count_pixels(image, QRect(100, 40, 760, 460));
    QVERIFY2(plot.coloured > 800, qPrintable(QString::number(plot.coloured)));
    QVERIFY2(plot.columns_with_colour > 600, qPrintable(QString::number(plot.columns_with_colour)));
    QVERIFY(count_pixels(image, QRect(0, 40, 90, 500)).dark > 300);
    QVERIFY(count_pixels(image, QRect(100, 520, 760, 60)).dark > 300);
    QCOMPARE(render_history_chart(t, 2, 900, 600).isNull(), true);

    QChart* chart = make_history_chart(t, t.charts[0]);
    QCOMPARE(axis_text(chart, Qt::Horizontal), QString("wall_top_travel [m]"));
    QCOMPARE(axis_text(chart, Qt::Vertical), QString("wall_top_normal [N]"));
    QCOMPARE(chart->series().size(), 1);
    QCOMPARE(static_cast<QLineSeries*>(chart->series()[0])->count(), 300);
    delete chart;
    chart = make_history_chart(t, t.charts[1]);
    QCOMPARE(axis_text(chart, Qt::Vertical), QString("energy [J]"));
    QCOMPARE(axis_text(chart, Qt::Horizontal), QString("time [s]"));
    QCOMPARE(chart->series().size(), 2);
    // The force axis reaches from zero past the plateau.
    auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    QCOMPARE(y->min(), 0.0);
    delete chart;
  }

  void dock_takes_the_runs_defaults_and_keeps_the_choice_as_rows_come() {
    HistoryDock dock;
    dock.resize(700, 500);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.setTable(wall_history(50));
    QCOMPARE(dock.xColumn()->currentText(), QString("wall_top_travel [m]"));
    QCOMPARE(dock.yColumn()->currentText(), QString("wall_top_normal [N]"));
    QCOMPARE(dock.tabs()->count(), 2);
    QCOMPARE(dock.tabs()->tabText(1), QString("Energies"));
    // The user charts the kinetic energy against time; a longer table of the same run adds
    // the rows to both tabs and keeps the choice.
    dock.yColumn()->setCurrentIndex(3);
    dock.xColumn()->setCurrentIndex(0);
    emit dock.yColumn()->activated(3);
    QChart* main = dock.chartView(0)->chart();
    QCOMPARE(axis_text(main, Qt::Vertical), QString("kinetic_energy [J]"));
    dock.setTable(wall_history(120));
    QCOMPARE(dock.yColumn()->currentIndex(), 3);
    QCOMPARE(static_cast<QLineSeries*>(dock.chartView(0)->chart()->series()[0])->count(), 120);
    QCOMPARE(static_cast<QLineSeries*>(dock.chartView(1)->chart()->series()[1])->count(), 120);
    // Another run's columns bring its own defaults.
    HistoryTable steps;
    steps.add_column("step", "-");
    steps.add_column("load_factor", "-");
    steps.add_column("max_displacement", "m");
    for (int s = 1; s <= 5; s++) {
      const double row[] = {double(s), 0.2 * s, 0.01 * s * s};
      steps.add_row(row);
    }
    steps.charts.push_back({"Load factor against the largest displacement", 2, {1}});
    dock.setTable(steps);
    QCOMPARE(dock.tabs()->count(), 1);
    QCOMPARE(dock.xColumn()->currentText(), QString("max_displacement [m]"));
    QCOMPARE(dock.yColumn()->currentText(), QString("load_factor [-]"));
  }

  void saves_the_table_and_the_picture() {
    HistoryDock dock;
    dock.resize(700, 500);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    const HistoryTable t = wall_history(80);
    dock.setTable(t);
    QVERIFY(dock.saveCsv("saved.csv"));
    HistoryTable back;
    QVERIFY(read_history_file("saved.csv", back));
    QCOMPARE(back.names, t.names);
    QCOMPARE(back.row_count(), t.row_count());
    for (size_t i = 0; i < t.values.size(); i++)
      QVERIFY(std::fabs(back.values[i] - t.values[i]) <= 1e-11 * std::fabs(t.values[i]));
    QVERIFY(dock.savePng("saved.png"));
    const QImage image("saved.png");
    QVERIFY(!image.isNull());
    QVERIFY(count_pixels(image, image.rect()).coloured > 200);
    QVERIFY(!dock.savePng("no_such_folder/saved.png"));
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<HistoryDockTest>(argc, argv);
}

#include "test_history_dock.moc"
