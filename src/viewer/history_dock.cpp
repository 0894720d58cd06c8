/*
 * Shows a run's history as charts in the tabs of a dock window and saves the visible chart as PNG
 * or the table as CSV. The dock keeps its own copy of the table: a new one with the same columns
 * refreshes the points of the existing charts, one with other columns rebuilds selectors and tabs.
 * Two parallel lists, the views and the columns they draw, are indexed by tab number; entry 0 is
 * the permanent tab whose columns the user picks.
 */
#include "viewer/history_dock.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QVBoxLayout>

#include "results/history_file.h"
#include "viewer/history_chart.h"
#include "viewer/png_file.h"

namespace quarzel {

namespace {

QChartView* chart_view(QChart* chart) {
  auto* view = new QChartView(chart);
  view->setRenderHint(QPainter::Antialiasing);
  view->setRubberBand(QChartView::RectangleRubberBand);
  view->setMinimumSize(320, 240);
  return view;
}

// Hands the view a new chart and deletes the one it showed (the view does not).
void replace_chart(QChartView* view, QChart* chart) {
  // setChart hands the old chart back to the caller, so it is fetched before the swap and deleted
  // after it, when the view no longer points to it.
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

// The columns of two tables agree: a run's growing table, not another run's.
bool same_columns(const HistoryTable& a, const HistoryTable& b) {
  return a.names == b.names && a.units == b.units;
}

}  // namespace

HistoryDock::HistoryDock(QWidget* parent) : QDockWidget("History", parent) {
  setObjectName("history");
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  tabs_ = new QTabWidget;
  layout->addWidget(tabs_);
  main_tab_ = new QWidget;
  auto* main_layout = new QVBoxLayout(main_tab_);
  auto* pick = new QHBoxLayout;
  x_box_ = new QComboBox;
  y_box_ = new QComboBox;
  pick->addWidget(new QLabel("y:"));
  pick->addWidget(y_box_, 1);
  pick->addWidget(new QLabel("against x:"));
  pick->addWidget(x_box_, 1);
  main_layout->addLayout(pick);
  main_view_ = chart_view(new QChart);
  main_layout->addWidget(main_view_, 1);
  tabs_->addTab(main_tab_, "Chart");
  auto* buttons = new QHBoxLayout;
  auto* reset = new QPushButton("Reset Zoom");
  auto* png = new QPushButton("Save PNG...");
  auto* csv = new QPushButton("Save CSV...");
  buttons->addWidget(reset);
  buttons->addStretch(1);
  buttons->addWidget(png);
  buttons->addWidget(csv);
  layout->addLayout(buttons);
  setWidget(body);
  views_.push_back(main_view_);
  shown_.push_back(HistoryChart());
  // The activated signal fires on a user's choice only, so filling the boxes and setting their
  // index in rebuild does not start chooseColumns.
  connect(x_box_, &QComboBox::activated, this, &HistoryDock::chooseColumns);
  connect(y_box_, &QComboBox::activated, this, &HistoryDock::chooseColumns);
  connect(reset, &QPushButton::clicked, this, &HistoryDock::resetZoom);
  connect(png, &QPushButton::clicked, this, &HistoryDock::askPng);
  connect(csv, &QPushButton::clicked, this, &HistoryDock::askCsv);
}

QChartView* HistoryDock::chartView(int tab) const {
  return tab >= 0 && tab < static_cast<int>(views_.size()) ? views_[tab] : nullptr;
}

void HistoryDock::setTable(const HistoryTable& table) {
  // Compared before table_ is overwritten. The very first table finds no names here and therefore
  // rebuilds.
  const bool grows = same_columns(table, table_) && !table_.names.empty();
  table_ = table;
  if (grows)
    refresh_points();
  else
    rebuild();
}

QChartView* HistoryDock::add_chart_tab(const HistoryChart& chart, const QString& title) {
  QChartView* view = chart_view(make_history_chart(table_, chart));
  tabs_->addTab(view, title);
  views_.push_back(view);
  shown_.push_back(chart);
  return view;
}

// New columns: the selectors list them, the first tab takes the table's first chart and every
// further chart gets a tab of its own.
void HistoryDock::rebuild() {
  // Tab 1 is removed repeatedly because the later ones move down. removeTab leaves the page alive,
  // so it is deleted here, and its chart goes with it.
  while (tabs_->count() > 1) {
    QWidget* tab = tabs_->widget(1);
    tabs_->removeTab(1);
    delete tab;
  }
  views_.resize(1);
  shown_.resize(1);
  x_box_->clear();
  y_box_->clear();
  for (int c = 0; c < table_.column_count(); c++) {
    const QString heading = QString::fromStdString(table_.heading(c));
    x_box_->addItem(heading);
    y_box_->addItem(heading);
  }
  HistoryChart first;
  if (!table_.charts.empty()) first = table_.charts.front();
  // Without a chart that names y columns, column 1 is drawn, provided the table has at least two
  // columns.
  if (first.y.empty() && table_.column_count() > 1) first.y = {1};
  first.title.clear();
  x_box_->setCurrentIndex(first.x);
  if (!first.y.empty()) y_box_->setCurrentIndex(first.y.front());
  shown_[0] = first;
  replace_chart(main_view_, make_history_chart(table_, first));
  for (std::size_t k = 1; k < table_.charts.size(); k++)
    add_chart_tab(table_.charts[k], QString::fromStdString(table_.charts[k].title));
}

// The same columns, more rows: every series gets the new points; an axis follows them unless
// the user has zoomed in.
void HistoryDock::refresh_points() {
  for (std::size_t k = 0; k < views_.size(); k++) {
    QChart* chart = views_[k]->chart();
    const QList<QAbstractSeries*> series = chart->series();
    // The points are swapped inside the existing series, which keeps chart, axes and zoom as they
    // are.
    for (qsizetype i = 0; i < series.size() && i < static_cast<qsizetype>(shown_[k].y.size()); i++)
      static_cast<QLineSeries*>(series[i])->replace(
          history_points(table_, shown_[k].x, shown_[k].y[i]));
    if (!chart->isZoomed()) fit_history_axes(chart);
  }
}

void HistoryDock::chooseColumns() {
  HistoryChart c;
  // Items were added in column order, so a box index is the column number; an empty box gives -1.
  c.x = x_box_->currentIndex();
  c.y = {y_box_->currentIndex()};
  if (c.x < 0 || c.y.front() < 0) return;
  shown_[0] = c;
  replace_chart(main_view_, make_history_chart(table_, c));
}

void HistoryDock::resetZoom() {
  QChartView* view = chartView(tabs_->currentIndex());
  if (view == nullptr) return;
  // zoomReset returns to the range from before the zoom. Rows that arrived while zoomed did not
  // move the axes, so they are fitted again.
  view->chart()->zoomReset();
  fit_history_axes(view->chart());
}

bool HistoryDock::savePng(const QString& path) {
  QChartView* view = chartView(tabs_->currentIndex());
  // Grabs the view at its present size on screen, so the picture has the tab's pixels and zoom.
  return view != nullptr && write_png(view->grab().toImage(), path);
}

bool HistoryDock::saveCsv(const QString& path) {
  return write_history_file(path.toLocal8Bit().toStdString(), table_);
}

void HistoryDock::askPng() {
  const QString name =
      QFileDialog::getSaveFileName(this, "Save Chart", "history.png", "PNG images (*.png)");
  // Cancelling the dialog gives an empty name, and nothing is written.
  if (!name.isEmpty()) savePng(name);
}

void HistoryDock::askCsv() {
  const QString name =
      QFileDialog::getSaveFileName(this, "Save History", "history.csv", "CSV files (*.csv)");
  if (!name.isEmpty()) saveCsv(name);
}

}  // namespace quarzel
