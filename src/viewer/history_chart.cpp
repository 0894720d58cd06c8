/*
 * Turns columns of a history table into Qt line charts, either live for a view or rendered
 * off-screen into an image. Building a chart leaves out y columns the table lacks, adds one shared
 * pair of axes, attaches each series to both and then fits the axes. The fitting step reads the
 * points back from the chart's series, so it can run again after they are replaced, without the
 * table.
 */
#include "viewer/history_chart.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quarzel {

namespace {

// The quantity a unit measures, for an axis of several columns.
QString quantity_of(const std::string& unit) {
  if (unit == "J") return "energy";
  if (unit == "N") return "force";
  if (unit == "m") return "displacement";
  if (unit == "N m") return "moment";
  if (unit == "s") return "time";
  return "value";
}

bool usable(const HistoryTable& t, int column) {
  return column >= 0 && column < t.column_count();
}

// The range of the values of an axis over its series and zero, a little widened when it is one
// value.
void axis_range(const QList<QAbstractSeries*>& series, bool along_x, double& lo, double& hi) {
  // The inverted start makes lo > hi mean that no finite value was found, and the axis then falls
  // back to 0..1.
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (QAbstractSeries* s : series)
    for (const QPointF& p : static_cast<QXYSeries*>(s)->points()) {
      const double v = along_x ? p.x() : p.y();
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (!(lo <= hi)) lo = 0.0, hi = 1.0;
  // Values of one sign are read against zero.
  if (lo > 0.0) lo = 0.0;
  if (hi < 0.0) hi = 0.0;
  // With zero included, a column constant at 5 has become 0..5 and values from -3 to -1 have
  // become -3..0; a column of zeros gets -1..1.
  if (lo == hi) {
    const double pad = lo == 0.0 ? 1.0 : 0.05 * std::fabs(lo);
    lo -= pad;
    hi += pad;
  }
}

}  // namespace

QString axis_title(const HistoryTable& t, const std::vector<int>& columns) {
  if (columns.empty() || !usable(t, columns[0])) return QString();
  if (columns.size() == 1) return QString::fromStdString(t.heading(columns[0]));
  // The unit of the first column stands for all of them, so the columns passed in must share one.
  const std::string& unit = t.units[columns[0]];
  return quantity_of(unit) + " [" + QString::fromStdString(unit) + "]";
}

QList<QPointF> history_points(const HistoryTable& t, int x, int y) {
  QList<QPointF> points;
  if (!usable(t, x) || !usable(t, y)) return points;
  points.reserve(static_cast<qsizetype>(t.row_count()));
  for (std::size_t r = 0; r < t.row_count(); r++) points.append(QPointF(t.at(r, x), t.at(r, y)));
  return points;
}

void fit_history_axes(QChart* chart) {
  const QList<QAbstractSeries*> series = chart->series();
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
    const QList<QAbstractAxis*> axes = chart->axes(o);
    if (axes.isEmpty()) continue;
    auto* axis = static_cast<QValueAxis*>(axes.front());
    double lo, hi;
    axis_range(series, o == Qt::Horizontal, lo, hi);
    axis->setRange(lo, hi);
    // Widens the range just set to round tick values, so it has to follow setRange.
    axis->applyNiceNumbers();
  }
}

QChart* make_history_chart(const HistoryTable& t, const HistoryChart& c) {
  auto* chart = new QChart;
  chart->setTitle(QString::fromStdString(c.title));
  auto* x_axis = new QValueAxis;
  auto* y_axis = new QValueAxis;
  x_axis->setTitleText(axis_title(t, {c.x}));
  std::vector<int> shown;
  for (int y : c.y)
    if (usable(t, y)) shown.push_back(y);
  y_axis->setTitleText(axis_title(t, shown));
  for (QValueAxis* axis : {x_axis, y_axis}) axis->setLabelFormat("%.3g");
  // The chart takes ownership of axes and series, and attachAxis needs both to be in the chart
  // already: hence addAxis, then addSeries, then attachAxis.
  chart->addAxis(x_axis, Qt::AlignBottom);
  chart->addAxis(y_axis, Qt::AlignLeft);
  for (int y : shown) {
    auto* series = new QLineSeries;
    series->setName(QString::fromStdString(t.names[y]));
    series->replace(history_points(t, c.x, y));
    chart->addSeries(series);
    series->attachAxis(x_axis);
    series->attachAxis(y_axis);
  }
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignBottom);
  fit_history_axes(chart);
  return chart;
}

QImage render_history_chart(const HistoryTable& t, int index, int width, int height) {
  if (index < 0 || index >= static_cast<int>(t.charts.size())) return QImage();
  // Drawn from its scene, without a window: nothing for the platform to show or to warn about.
  QGraphicsScene scene;
  QChart* chart = make_history_chart(t, t.charts[index]);
  // The scene takes ownership of the chart and deletes it on return.
  scene.addItem(chart);
  chart->resize(width, height);
  // Layouts are normally updated from the event loop, which does not get a turn before the
  // painting below, so the new size is applied here.
  chart->layout()->activate();
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
  return image;
}

}  // namespace quarzel
