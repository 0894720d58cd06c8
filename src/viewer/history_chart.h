// Line charts of a run's history: some columns against another, the axes named with their
// units. The same code draws the window's History dock and the batch run's --plot picture.
#pragma once

#include <QChart>
#include <QImage>
#include <QString>

#include "model/history_table.h"

namespace quarzel {

// The axis title of columns of one unit: "name [unit]" for one column, else the quantity of
// the unit ("energy [J]", "force [N]", ...).
QString axis_title(const HistoryTable& table, const std::vector<int>& columns);

// A chart of the y columns against the x column of the table, one line series per y column
// (named by its column), with its title and a legend; the caller owns it.
QChart* make_history_chart(const HistoryTable& table, const HistoryChart& chart);

// Points (x, y) of two columns, one per row.
QList<QPointF> history_points(const HistoryTable& table, int x, int y);

// Sets the axes of a chart made by make_history_chart to the range of its series.
void fit_history_axes(QChart* chart);

// The table's chart `index` drawn on a white image of width x height pixels (it needs a
// QApplication); a null image when the table has no such chart.
QImage render_history_chart(const HistoryTable& table, int index, int width, int height);

}  // namespace quarzel
