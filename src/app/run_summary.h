// The machine-readable summary of a batch run (JSON): what ran, on what, how it ended, the peak
// of every result set and where the time went.
#pragma once

#include <string>

#include "app/console_record.h"

namespace quarzel {

struct RunOutcome {
  std::string analysis;  // batch name of the analysis
  int exit_status = 0;
  std::string failure;  // the failed stage; empty on success
  ConsoleRecord console;
};

// Writes the summary to `file` ("-": standard output) from the model store and the outcome;
// a file appears under its name only when complete. False with a message when it cannot.
bool write_run_summary(const std::string& file, const RunOutcome& outcome);

}  // namespace quarzel
