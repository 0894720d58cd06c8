/*
 * Looks up, labels and appends table columns, which must all be added before the first row because
 * values are sliced by the column count.
 */
#include "model/history_table.h"

namespace quarzel {

int HistoryTable::find(const std::string& name) const {
  for (int c = 0; c < column_count(); c++)
    if (names[c] == name) return c;
  return -1;
}

std::string HistoryTable::heading(int column) const {
  return names[column] + " [" + units[column] + "]";
}

int HistoryTable::add_column(const std::string& name, const std::string& unit) {
  names.push_back(name);
  units.push_back(unit);
  return column_count() - 1;
}

}  // namespace quarzel
