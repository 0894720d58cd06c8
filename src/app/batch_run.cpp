#include "app/batch_run.h"

#include "app/analysis_commands.h"
#include "app/window_main.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"

namespace quarzel {

int run_batch(const CommandLine& line, int argc, char** argv) {
  if (!read_setting_file()) return exit_failure;
  set_startup_defaults();
  if (!line.model.empty()) copy_text(model_file_name, line.model.c_str(), "model file name");
  if (!update_model()) return exit_failure;
  if (!line.analysis->run()) return exit_failure;
  if (!line.snapshot.empty() && !render_snapshot(argc, argv, line.snapshot.c_str()))
    return exit_failure;
  return exit_success;
}

}  // namespace quarzel
