// What the console of a batch run shows, kept for the run summary: the lines reported as errors
// and as warnings (model/report.h) and the times at which the phases of the analysis announce
// themselves (every byte still reaches the console at once; see console_watch.h).
#pragma once

#include <string>
#include <vector>

namespace quarzel {

struct ConsolePhase {
  std::string name;
  double start;  // seconds since the record began
  int step;      // load step (1, 2, ...) of a nonlinear run; 0 outside load steps
};

struct ConsoleRecord {
  std::vector<std::string> errors;    // lines reported as errors, at most 50
  std::vector<std::string> warnings;  // lines reported as warnings, at most 50
  std::vector<ConsolePhase> phases;
  double end = 0.0;  // seconds from the start to the stop
};

// Watches stdout, passed on to file descriptor `fd` (1, or 2 when stdout must stay free for a
// document), until stop_console_record.
void start_console_record(int fd);

// Starts the named phase now. With from_console the analysis lines that open its own phases
// ("Make [K],[M]", "LU K_sparse", ...) start further phases until the next call.
void mark_console_phase(const char* phase, bool from_console);

// Restores stdout and hands back what was seen.
ConsoleRecord stop_console_record();

}  // namespace quarzel
