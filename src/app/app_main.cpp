#include "app/app_main.h"

#include <cstdio>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/import_run.h"
#include "app/window_main.h"
#include "model/startup_defaults.h"

namespace quarzel {

int app_main(int argc, char** argv) {
  const CommandLine line = parse_command_line(argc, argv);
  switch (line.mode) {
    case RunMode::help:
      print_help();
      return exit_success;
    case RunMode::version:
      std::printf("QUARZEL %s\n", version_name);
      return exit_success;
    case RunMode::usage_error:
      print_usage_error(line.error);
      return exit_usage;
    case RunMode::batch:
      return run_batch(line, argc, argv);
    case RunMode::import_mesh:
      return run_import(line.import);
    case RunMode::window:
      break;
  }
  return run_window(argc, argv, line.model.empty() ? nullptr : line.model.c_str());
}

}  // namespace quarzel
