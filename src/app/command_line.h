// The process's command line: which mode to run and with what. Parsing is a pure function so
// that nothing runs until the whole line is known to be valid.
#pragma once

#include <string>

#include "app/analysis_table.h"
#include "app/import_model.h"

namespace quarzel {

// Exit statuses of the process.
enum ExitStatus { exit_success = 0, exit_failure = 1, exit_usage = 2 };

enum class RunMode { window, batch, import_mesh, help, version, usage_error };

struct CommandLine {
  RunMode mode = RunMode::window;
  const AnalysisCommand* analysis = nullptr;  // batch only
  std::string model;                          // empty: the default model
  std::string snapshot;                       // batch only; empty: no image
  std::string vtk_dir;                        // batch only; empty: no ParaView export
  std::string summary;                        // batch only; empty: none, "-": standard output
  std::string plot;                           // batch only; empty: no history chart
  ImportOptions import;                       // import_mesh only
  std::string error;                          // usage_error only
};

CommandLine parse_command_line(int argc, const char* const* argv);

// "--import FILE [--size H] [--min-size H] [--order 1|2] [--hex] [--unit U] [-o MODEL.txt]",
// argv[1] being "--import".
CommandLine parse_import_line(int argc, const char* const* argv);

// The help text, with one line per batch analysis.
void print_help();

// The usage error, followed by the short usage lines.
void print_usage_error(const std::string& error);

}  // namespace quarzel
