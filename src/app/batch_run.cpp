#include "app/batch_run.h"

#include <cstdio>

#include "app/analysis_commands.h"
#include "app/console_record.h"
#include "app/history_plot.h"
#include "app/run_summary.h"
#include "app/window_main.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"
#include "results/vtk_export.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

// The stages of the run; the first that fails names the failure.
std::string run_stages(const CommandLine& line, int argc, char** argv) {
  mark_console_phase("load", false);
  if (!read_setting_file()) return "the settings file could not be read";
  set_startup_defaults();
  if (!line.model.empty()) copy_text(model_file_name, line.model.c_str(), "model file name");
  if (!update_model()) return std::string("the model ") + model_file_name + " could not be read";
  mark_console_phase("analysis", true);
  const std::string name = line.analysis->batch_name;
  const std::string task = name + " analysis";
  if (!run_memory_guarded(task.c_str(), [&] { return line.analysis->run(nullptr); }))
    return "the " + task + " failed";
  // The view shows a result after an analysis; after "check" the model alone.
  result_shown = name == "check" ? 0 : 1;
  if (!line.snapshot.empty()) {
    mark_console_phase("snapshot", false);
    if (!render_snapshot(argc, argv, line.snapshot.c_str()))
      return "the snapshot could not be rendered";
  }
  if (!line.vtk_dir.empty()) {
    mark_console_phase("vtk_export", false);
    // A check has no results: its export is the mesh alone.
    const bool mesh_only = name == "check";
    if (!(mesh_only ? write_vtk_mesh(line.vtk_dir) : write_vtk_results(line.vtk_dir)))
      return "the VTK export to " + line.vtk_dir + " failed";
  }
  if (!line.plot.empty()) {
    mark_console_phase("plot", false);
    if (!plot_history(argc, argv, line.plot.c_str())) return "the history chart could not be drawn";
  }
  return "";
}

}  // namespace

int run_batch(const CommandLine& line, int argc, char** argv) {
  if (line.summary.empty())
    return run_stages(line, argc, argv).empty() ? exit_success : exit_failure;
  // With the summary on standard output the console log moves to standard error.
  start_console_record(line.summary == "-" ? 2 : 1);
  RunOutcome outcome;
  outcome.analysis = line.analysis->batch_name;
  outcome.failure = run_stages(line, argc, argv);
  outcome.exit_status = outcome.failure.empty() ? exit_success : exit_failure;
  outcome.console = stop_console_record();
  if (!write_run_summary(line.summary, outcome)) return exit_failure;
  return outcome.exit_status;
}

}  // namespace quarzel
