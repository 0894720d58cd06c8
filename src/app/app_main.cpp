/*
 * Starts the ranks, lets rank 0 alone read the command line and run the chosen mode, and hands its
 * exit status to finish_ranks before returning it. The other ranks go to serve_other_rank instead.
 */
#include "app/app_main.h"

#include <cstdio>

#include "analysis/rank_assembly.h"
#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/import_run.h"
#include "app/window_main.h"
#include "model/startup_defaults.h"
#include "solver/rank_group.h"

namespace quarzel {

namespace {

int run_program(int argc, char** argv) {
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
  // Reached in window mode only; an empty model is passed on as null.
  return run_window(argc, argv, line.model.empty() ? nullptr : line.model.c_str());
}

}  // namespace

int app_main(int argc, char** argv) {
  // Comes before parsing, because it receives the arguments by address and may change them.
  start_ranks(&argc, &argv);
  if (this_rank() > 0) return serve_other_rank();
  const int status = run_program(argc, argv);
  finish_ranks(status);
  return status;
}

}  // namespace quarzel
