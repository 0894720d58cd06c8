// A copy of the program's log for the window: between begin() and end(), everything written
// to standard output still reaches it byte for byte (console_watch.h), and the window gets the
// lines that report a problem and the last line (kept as they pass, so a long run's counters
// cost nothing).
#pragma once

#include <string>
#include <vector>

namespace quarzel {

struct ConsoleLines {
  std::vector<std::string> problems;  // in order
  std::string last;                   // the last non-empty line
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
  void take(const std::string& line);

  bool active_ = false;
  ConsoleLines seen_;
};

// A line that reports a problem: it contains "WARNING" or "ERROR" or begins with "Error" or
// "Warning", except the notice that a model has no analysis-information file (the line after
// "analysis_info_file_name:...").
bool is_problem_line(const std::string& line, const std::string& previous);

}  // namespace quarzel
