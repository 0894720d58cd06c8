// The History dock: line charts of the run's history. The first tab charts any column against
// any other (by default the run's own first chart: a wall's force against its travel, the load
// factor against the largest displacement); further tabs show the run's other charts (the
// energies). Rubber-band zoom, Reset Zoom, and Save PNG / Save CSV of what it shows.
#pragma once

#include <QChartView>
#include <QComboBox>
#include <QDockWidget>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

#include "model/history_table.h"

namespace quarzel {

class HistoryDock : public QDockWidget {
  Q_OBJECT

 public:
  explicit HistoryDock(QWidget* parent = nullptr);

  // Shows the table. A table with the same columns as the one shown (a run that goes on) keeps
  // the chosen columns and the zoom and only adds the new rows; another takes its defaults.
  void setTable(const HistoryTable& table);
  const HistoryTable& table() const { return table_; }

  // The chart of the current tab as a PNG picture, the table as CSV; false when the file
  // cannot be written.
  bool savePng(const QString& path);
  bool saveCsv(const QString& path);

  QTabWidget* tabs() const { return tabs_; }
  QComboBox* xColumn() const { return x_box_; }
  QComboBox* yColumn() const { return y_box_; }
  QChartView* chartView(int tab) const;

 private slots:
  void chooseColumns();
  void askPng();
  void askCsv();
  void resetZoom();

 private:
  void rebuild();
  void refresh_points();
  QChartView* add_chart_tab(const HistoryChart& chart, const QString& title);

  HistoryTable table_;
  QTabWidget* tabs_ = nullptr;
  QComboBox* x_box_ = nullptr;
  QComboBox* y_box_ = nullptr;
  QChartView* main_view_ = nullptr;
  std::vector<QChartView*> views_;   // one per tab, main_view_ first
  std::vector<HistoryChart> shown_;  // the chart each tab shows
  QWidget* main_tab_ = nullptr;
};

}  // namespace quarzel
