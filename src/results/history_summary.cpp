/*
 * Reduces a history table to a few figures per wall and for the energy balance, then prints them.
 * Walls are discovered from the column names, and each one with both a travel and a normal force
 * column is worked through in a single pass over the rows. Time is optional: without it the
 * recorded times are 0 and the plateau falls back to the peak. The printed energies come straight
 * from the last row.
 */
#include "results/history_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quarzel {

namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The table must have at least one row, as rows - 1 would wrap round at zero; summarise_history
// returns early for an empty one.
WallSummary summarise_wall(const HistoryTable& t, const std::string& prefix, int travel,
                           int normal) {
  WallSummary w;
  w.name = prefix;
  const int time = t.find(history_column::time);
  const std::size_t rows = t.row_count();
  w.travel = t.at(rows - 1, travel);
  double weighted = 0.0, span = 0.0;
  for (std::size_t r = 0; r < rows; r++) {
    const double f = t.at(r, normal);
    // The first row always sets the peak, so a force that stays negative still gets one. Of equal
    // peaks the earliest is kept.
    if (r == 0 || f > w.peak_force) {
      w.peak_force = f;
      w.peak_time = time >= 0 ? t.at(r, time) : 0.0;
      w.peak_travel = t.at(r, travel);
    }
    if (r == 0) continue;
    // Forces of 10 and 20 N over a travel step of 0.2 m add 15 x 0.2 = 3 J. A wall moving back
    // adds negative work.
    const double mean = 0.5 * (f + t.at(r - 1, normal));
    w.work += mean * (t.at(r, travel) - t.at(r - 1, travel));
    // An interval counts by the travel at its start. With travels 0, 4, 8 and 10 the half is 5, so
    // only the interval from 8 to 10 enters. Weighting by dt keeps unevenly spaced rows from
    // shifting the mean.
    if (time >= 0 && t.at(r - 1, travel) >= 0.5 * w.travel) {
      const double dt = t.at(r, time) - t.at(r - 1, time);
      weighted += mean * dt;
      span += dt;
    }
  }
  // Also covers a history of one row, which has no interval.
  w.plateau_force = span > 0.0 ? weighted / span : w.peak_force;
  return w;
}

}  // namespace

HistorySummary summarise_history(const HistoryTable& t) {
  HistorySummary s;
  s.rows = t.row_count();
  if (s.rows == 0) return s;
  for (int c = 0; c < t.column_count(); c++) {
    const std::string& name = t.names[c];
    if (name.rfind("wall_", 0) != 0 || !ends_with(name, "_travel")) continue;
    // 7 is the length of "_travel": "wall_top_travel" leaves "wall_top". Renaming the suffix means
    // changing this number.
    const std::string prefix = name.substr(0, name.size() - 7);
    const int normal = t.find(prefix + "_normal");
    if (normal >= 0) s.walls.push_back(summarise_wall(t, prefix, c, normal));
  }
  const int error = t.find(history_column::energy_error);
  const int time = t.find(history_column::time);
  s.has_energy_error = error >= 0;
  for (std::size_t r = 0; error >= 0 && r < s.rows; r++)
    if (r == 0 || t.at(r, error) > s.largest_energy_error) {
      s.largest_energy_error = t.at(r, error);
      s.largest_energy_error_time = time >= 0 ? t.at(r, time) : 0.0;
    }
  return s;
}

void print_history_summary(const HistoryTable& t) {
  const HistorySummary s = summarise_history(t);
  if (s.rows == 0) return;
  for (const WallSummary& w : s.walls)
    std::printf(
        "%s: peak force %.4e N at time %.4e s (travel %.4e m), plateau %.4e N over the last "
        "half of the travel, work %.4e J over the travel of %.4e m\n",
        w.name.c_str(), w.peak_force, w.peak_time, w.peak_travel, w.plateau_force, w.work,
        w.travel);
  const std::size_t last = s.rows - 1;
  // A column the table lacks is reported as 0, so the lines below can be printed for any set of
  // columns.
  auto value = [&](const char* name) {
    const int c = t.find(name);
    return c >= 0 ? t.at(last, c) : 0.0;
  };
  // Without the energy error column neither the energies nor the hourglass line is printed.
  if (!s.has_energy_error) return;
  std::printf(
      "Energies at time %.4e s: kinetic %.4e J, strain %.4e J, plastic %.4e J, damping %.4e J; "
      "external work %.4e J (walls %.4e J, contact %.4e J); largest balance error %.3e at "
      "time %.4e s\n",
      value(history_column::time), value(history_column::kinetic), value(history_column::strain),
      value(history_column::plastic), value(history_column::damping),
      value(history_column::external), value(history_column::wall_work),
      value(history_column::contact_work), s.largest_energy_error, s.largest_energy_error_time);
  // The share is taken of strain plus plastic energy: 2 J against 30 + 10 J prints 5.0 %. The tiny
  // lower bound on the divisor avoids a division by zero while the model is still at rest.
  if (t.find(history_column::hourglass) >= 0)
    std::printf(
        "Hourglass energy at time %.4e s: %.4e J (%.1f %% of the strain and plastic energy)\n",
        value(history_column::time), value(history_column::hourglass),
        100.0 * value(history_column::hourglass) /
            std::max(value(history_column::strain) + value(history_column::plastic), 1e-300));
}

}  // namespace quarzel
