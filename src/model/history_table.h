// The history of a run: named columns with units and one row per history time (explicit
// dynamics) or load step (nonlinear static), and the charts that show it best.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarzel {

// Column names that the drivers write and the summaries and charts look for.
namespace history_column {
constexpr const char* time = "time";
constexpr const char* kinetic = "kinetic_energy";
constexpr const char* strain = "strain_energy";
constexpr const char* plastic = "plastic_dissipation";
constexpr const char* damping = "damping_dissipation";
constexpr const char* wall_work = "wall_work";
constexpr const char* contact_work = "contact_work";
constexpr const char* load_work = "load_work";
constexpr const char* prescribed_work = "prescribed_work";
constexpr const char* external = "external_work";
constexpr const char* internal = "internal_work";
constexpr const char* energy_error = "energy_error";
constexpr const char* hourglass = "hourglass_energy";
}  // namespace history_column

// A chart of some columns against one: the y columns share the axis of the first one's unit.
struct HistoryChart {
  std::string title;
  int x = 0;
  std::vector<int> y;
};

struct HistoryTable {
  std::vector<std::string> names;  // letters, digits and '_'
  std::vector<std::string> units;  // "s", "m", "N", "J", "-" (a pure number)
  std::vector<double> values;      // row-major: row r, column c at r * column_count() + c
  // The run's own charts: the first is its default chart, the others further views (energies).
  std::vector<HistoryChart> charts;

  int column_count() const { return static_cast<int>(names.size()); }
  std::size_t row_count() const { return names.empty() ? 0 : values.size() / names.size(); }
  double at(std::size_t row, int column) const { return values[row * names.size() + column]; }
  // The column's index, -1 when there is none of that name.
  int find(const std::string& name) const;
  // Its header text, "name [unit]".
  std::string heading(int column) const;
  int add_column(const std::string& name, const std::string& unit);
  // One value per column, in column order.
  void add_row(const double* row) { values.insert(values.end(), row, row + names.size()); }
  void clear() { *this = HistoryTable(); }
};

}  // namespace quarzel
