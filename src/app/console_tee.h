// A copy of the program's log for the window: between begin() and end(), everything written
// to standard output still reaches it byte for byte, and the window gets the lines that report
// a problem and the last line (kept as they pass, so a long run's counters cost nothing).
#pragma once

#include <string>
#include <thread>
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

  // Standard output goes through a pipe whose reader passes it on; false (and output stays
  // as it was) when no pipe can be had.
  bool begin();
  // Flushes, restores standard output and returns what was seen since begin(); lines end at
  // "\n" or "\r".
  ConsoleLines end();

 private:
  void take(char c);

  int saved_out_ = -1;
  int pipe_read_ = -1;
  std::thread reader_;
  std::string line_, previous_;
  ConsoleLines seen_;
};

// A line that reports a problem: it contains "WARNING" or "ERROR" or begins with "Error" or
// "Warning", except the notice that a model has no analysis-information file (the line after
// "analysis_info_file_name:...").
bool is_problem_line(const std::string& line, const std::string& previous);

}  // namespace quarzel
