// The console of a batch run, watched on its way out: every byte still reaches standard output
// at once, while the error lines and the times at which the phases of the analysis announce
// themselves are kept for the run summary.
#pragma once

#include <string>
#include <vector>

namespace quarzel {

struct ConsolePhase {
  std::string name;
  double start;  // seconds since the watch began
  int step;      // load step (1, 2, ...) of a nonlinear run; 0 outside load steps
};

struct ConsoleRecord {
  std::vector<std::string> errors;  // lines starting "Error", "ERROR", "Warning:HD"
  std::vector<ConsolePhase> phases;
  double end = 0.0;                                    // seconds from the start to the stop
};

// Routes stdout through the watch (line-buffered) to file descriptor `fd` (1, or 2 when stdout
// must stay free for a document) until stop_console_watch.
void start_console_watch(int fd);

// Starts the named phase now. With from_console the analysis lines that open its own phases
// ("Make [K],[M]", "LU K_sparse", ...) start further phases until the next call.
void mark_console_phase(const char* phase, bool from_console);

// Restores stdout and hands back what was seen.
ConsoleRecord stop_console_watch();

}  // namespace quarzel
