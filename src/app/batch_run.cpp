#include "app/batch_run.h"

#include <cstdio>
#include <new>

#include "app/analysis_commands.h"
#include "app/window_main.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

// The analysis sizes its arrays from the model: memory that runs out there ends the run with a
// message and a failure status, and the console log written so far reaches its file.
bool run_analysis(const BatchAnalysis& analysis) {
  try {
    return analysis.run();
  } catch (const std::bad_alloc&) {
    std::printf("ERROR: %s: not enough memory for the %s analysis; it is stopped\n",
                model_file_name, analysis.name);
    std::fflush(stdout);
    return false;
  }
}

}  // namespace

int run_batch(const CommandLine& line, int argc, char** argv) {
  if (!read_setting_file()) return exit_failure;
  set_startup_defaults();
  if (!line.model.empty()) copy_text(model_file_name, line.model.c_str(), "model file name");
  if (!update_model()) return exit_failure;
  if (!run_analysis(*line.analysis)) return exit_failure;
  if (!line.snapshot.empty() && !render_snapshot(argc, argv, line.snapshot.c_str()))
    return exit_failure;
  return exit_success;
}

}  // namespace quarzel
