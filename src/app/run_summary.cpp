/*
 * Turns the outcome of a run and the results in the model store into one JSON document, written to
 * a file or to standard output. The summary is built in stages and returned early when later ones
 * don't apply: outcome and phases first, then mesh counts, then result sets and history. The
 * helpers read the shared mesh arrays and run_history without checking that they are filled, so
 * the tests in summary must stay ahead of the calls to them.
 */
#include "app/run_summary.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "fem/boundary_condition.h"
#include "model/element_traits.h"
#include "model/model_store.h"
#include "model/run_results.h"
#include "model/safe_file.h"
#include "model/startup_defaults.h"
#include "results/history_file.h"
#include "results/history_summary.h"
#include "results/stored_results.h"

namespace quarzel {

namespace {

using nlohmann::json;

// Guards the later reads: coordinates are indexed by node up to 3 * point_num - 1, and
// element_traits is asked only for type codes 0 to 2. A mesh without elements passes, one without
// nodes doesn't.
bool mesh_is_readable() {
  return point_num > 0 && node_xyz.size() >= 3 * static_cast<size_t>(point_num) &&
         element_num >= 0 && code_number(element_type) >= 0 && code_number(element_type) <= 2;
}

// Takes a 0-based node and writes it 1-based: node 4 gives "node" 5 with the coordinates
// node_xyz[12] to node_xyz[14]. A negative node leaves out "xyz".
json node_peak(double value, int node) {
  json peak = {{"value", value}, {"node", node + 1}};
  if (node >= 0) peak["xyz"] = {node_xyz[3 * node], node_xyz[3 * node + 1], node_xyz[3 * node + 2]};
  return peak;
}

json resultant(const ForceResultant& r) {
  return {{"force", {r.force[0], r.force[1], r.force[2]}},
          {"moment", {r.moment[0], r.moment[1], r.moment[2]}}};
}

// The support reactions of a set: per boundary_condition record, in all, and the loads.
json reactions(const SetReactions& r) {
  // Made an array explicitly, so that a set without records gives [] and not null.
  json records = json::array();
  for (const RecordReaction& rec : r.records) {
    json one = resultant(rec.sum);
    one["name"] = rec.name;
    one["nodes"] = rec.nodes;
    records.push_back(one);
  }
  return {{"records", records}, {"total", resultant(r.total)}, {"loads", resultant(r.loads)}};
}

// The run's history: its file, rows, every wall's peak and plateau force, the final value of
// every column and the largest energy balance error.
json history_summary() {
  const HistorySummary s = summarise_history(run_history);
  json walls = json::array();
  for (const WallSummary& w : s.walls)
    walls.push_back({{"name", w.name},
                     {"peak_force", w.peak_force},
                     {"peak_time", w.peak_time},
                     {"peak_travel", w.peak_travel},
                     {"plateau_force", w.plateau_force},
                     {"travel", w.travel},
                     {"work", w.work}});
  json final_values = json::object();
  // Needs at least one row, which summary checks before the call; with none, last would wrap to a
  // huge index.
  const std::size_t last = run_history.row_count() - 1;
  for (int c = 0; c < run_history.column_count(); c++)
    final_values[run_history.names[c]] = run_history.at(last, c);
  json h = {{"file", history_file_path(model_file_name)},
            {"rows", s.rows},
            {"final", final_values},
            {"walls", walls}};
  if (s.has_energy_error) {
    h["largest_energy_error"] = s.largest_energy_error;
    h["largest_energy_error_time"] = s.largest_energy_error_time;
  }
  return h;
}

// Largest displacement magnitude and von Mises stress of one set, with their 1-based nodes.
json set_summary(const StoredResult& r) {
  int u_node = -1, s_node = -1;
  double u_max = 0.0, s_max = 0.0;
  for (int n = 0; n < point_num; n++) {
    const double* u = r.displacement + 3 * static_cast<size_t>(n);
    const double magnitude = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The first node is taken whatever its value, so a field of zeros still names a node. The
    // strict comparison keeps the lowest-numbered node on a tie.
    if (u_node < 0 || magnitude > u_max) u_max = magnitude, u_node = n;
    if (r.stress_blocks && (s_node < 0 || r.stress_blocks[3 * n] > s_max))
      s_max = r.stress_blocks[3 * n], s_node = n;
  }
  json set = {{"kind", r.kind}, {"index", r.index}, {"max_displacement", node_peak(u_max, u_node)}};
  if (r.stress_blocks) set["max_von_mises"] = node_peak(s_max, s_node);
  if (r.value_name) set[r.value_name] = r.value;
  if (r.reactions) set["reactions"] = reactions(*r.reactions);
  if (r.plastic_strain) {
    int node = 0;
    for (int n = 1; n < point_num; n++)
      if (r.plastic_strain[n] > r.plastic_strain[node]) node = n;
    set["max_plastic_strain"] = node_peak(r.plastic_strain[node], node);
  }
  return set;
}

// A phase stores only its start, so its length runs to the start of the next one, and that of the
// last to console.end. Starts of 0, 2 and 5 with an end of 9 give 2, 3 and 4 seconds.
json phases(const ConsoleRecord& console) {
  json list = json::array();
  for (size_t k = 0; k < console.phases.size(); k++) {
    const ConsolePhase& p = console.phases[k];
    const double end = k + 1 < console.phases.size() ? console.phases[k + 1].start : console.end;
    json phase = {{"name", p.name}, {"start", p.start}, {"seconds", end - p.start}};
    if (p.step > 0) phase["step"] = p.step;
    list.push_back(phase);
  }
  return list;
}

json summary(const RunOutcome& outcome) {
  const bool ok = outcome.exit_status == 0;
  json s = {{"program", std::string("QUARZEL ") + version_name},
            {"model", model_file_name},
            {"analysis", outcome.analysis},
            {"status", ok ? "success" : "failure"},
            {"exit_status", outcome.exit_status},
            {"message", ok ? "" : outcome.failure},
            {"errors", outcome.console.errors},
            {"warnings", outcome.console.warnings},
            {"phases", phases(outcome.console)},
            {"total_seconds", outcome.console.end}};
  // The first console error follows the general failure text; the full list stays under "errors".
  if (!ok && !outcome.console.errors.empty())
    s["message"] = outcome.failure + ": " + outcome.console.errors.front();
  if (!mesh_is_readable()) return s;
  // Written before the success test below, so a failed run still reports its model size when a
  // mesh is loaded.
  s["counts"] = {{"nodes", point_num},
                 {"elements", element_num},
                 {"element_type", code_number(element_type)},
                 {"element", element_traits(element_type).name},
                 {"dofs", 3 * point_num},
                 {"free_dofs", free_dof_count(3 * point_num)}};
  std::vector<StoredResult> sets;
  // The order matters: stored_results is called only after a successful run that wasn't a mere
  // check.
  if (!ok || outcome.analysis == "check" || !stored_results(sets)) return s;
  json list = json::array(), frequencies = json::array();
  for (const StoredResult& r : sets) {
    list.push_back(set_summary(r));
    // Only sets of kind "mode" add their value here, in the order of the sets, so other analyses
    // get no "frequencies" key.
    if (std::string(r.kind) == "mode") frequencies.push_back(r.value);
  }
  s["result_sets"] = list;
  if (!frequencies.empty()) s["frequencies"] = frequencies;
  if (run_history.row_count() > 0) s["history"] = history_summary();
  return s;
}

}  // namespace

bool write_run_summary(const std::string& file, const RunOutcome& outcome) {
  // Text that isn't valid UTF-8, such as a file name in another encoding, gets replacement
  // characters; the default handler would throw and no summary would be written.
  const std::string text =
      summary(outcome).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (file == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  return write_file_safely(
      file, [&text](std::FILE* out) { std::fwrite(text.data(), 1, text.size(), out); });
}

}  // namespace quarzel
