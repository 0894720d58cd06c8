// A copy of the program's log for the window: between begin() and end(), everything written
// to standard output still reaches it byte for byte, and the window gets the lines as well.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace quarzel {

class ConsoleTee {
 public:
  ConsoleTee() = default;
  ConsoleTee(const ConsoleTee&) = delete;
  ConsoleTee& operator=(const ConsoleTee&) = delete;
  ~ConsoleTee() { end(); }

  // Standard output goes through a pipe whose reader passes it on; false (and output stays
  // as it was) when no pipe can be had.
  bool begin();
  // Flushes, restores standard output and returns the lines written since begin() (split at
  // "\n" and "\r", without them).
  std::vector<std::string> end();

 private:
  int saved_out_ = -1;
  int pipe_read_ = -1;
  std::thread reader_;
  std::string text_;
};

// The lines that report a problem: those that contain "WARNING" or "ERROR" or begin with
// "Error" or "Warning", except the notice that a model has no analysis-information file.
std::vector<std::string> problem_lines(const std::vector<std::string>& lines);

}  // namespace quarzel
