// A copy of the program's log for the window: between begin() and end(), everything written
// to standard output still reaches it byte for byte (console_watch.h), and the window gets the
// lines reported as problems, with their severity (model/report.h), and the last line (kept as
// they pass, so a long run's counters cost nothing).
#pragma once

#include <string>
#include <vector>

#include "model/report.h"

namespace quarzel {

struct ReportedLine {
  Severity severity;
  std::string text;
};

// The non-empty lines of a report's text, each with the report's severity.
std::vector<ReportedLine> reported_lines(Severity severity, const std::string& text);

struct ConsoleLines {
  std::vector<ReportedLine> problems;  // in order
  std::string last;                    // the last non-empty line
};

class ConsoleTee {
 public:
  ConsoleTee() = default;
  ConsoleTee(const ConsoleTee&) = delete;
  ConsoleTee& operator=(const ConsoleTee&) = delete;
  ~ConsoleTee() { end(); }

  // Standard output is watched on its way out; false (and output stays as it was) when it
  // cannot be, e.g. while another watch runs.
  bool begin();
  // Flushes, restores standard output and returns what was seen since begin(); lines end at
  // "\n" or "\r".
  ConsoleLines end();

 private:
  bool active_ = false;
  ConsoleLines seen_;
  ReportListener outer_;  // the listener from before begin(), back at end()
};

}  // namespace quarzel
