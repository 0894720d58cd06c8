// The figures an engineer reads first from a run's history: every wall's peak and plateau force
// and its travel, the final values of every column and the largest energy balance error.
#pragma once

#include <string>
#include <vector>

#include "model/history_table.h"

namespace quarzel {

struct WallSummary {
  std::string name;  // the column prefix, "wall_NAME"
  double peak_force = 0.0, peak_time = 0.0, peak_travel = 0.0;
  double plateau_force = 0.0;  // mean normal force over time in the last half of the travel
  double travel = 0.0;         // at the end
  double work = 0.0;           // of the normal force along the travel (trapezoidal rule)
};

struct HistorySummary {
  std::size_t rows = 0;
  std::vector<WallSummary> walls;
  bool has_energy_error = false;
  double largest_energy_error = 0.0;
  double largest_energy_error_time = 0.0;
};

// Walls are found by their columns "wall_NAME_travel" and "wall_NAME_normal".
HistorySummary summarise_history(const HistoryTable& table);

// One line per wall and one of the final energies, after the run's own lines.
void print_history_summary(const HistoryTable& table);

}  // namespace quarzel
