#include "app/import_run.h"

#include <cstdio>
#include <filesystem>

#include "app/command_line.h"
#include "model/read_setting_file.h"
#include "model/report.h"
#include "model/startup_defaults.h"

namespace quarzel {

int run_import(const ImportOptions& options) {
  std::error_code ec;
  if (std::filesystem::exists("setting/setting.txt", ec)) read_setting_file();
  set_startup_defaults();
  // A model named after the file is not written over: that one may be the user's own.
  if (options.output.empty() && std::filesystem::exists(import_model_path(options), ec)) {
    report_error("ERROR: import: %s exists already; name the model to write with -o\n",
                 import_model_path(options).c_str());
    return exit_failure;
  }
  ImportSummary summary;
  return import_model(options, summary) ? exit_success : exit_failure;
}

}  // namespace quarzel
