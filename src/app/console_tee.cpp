/*
 * Collects the problem lines and the last line printed to standard output between begin and end.
 * The line before is kept because it can decide whether a line counts as a problem.
 */
#include "app/console_tee.h"

#include <unistd.h>

#include <cstdio>

#include "app/console_watch.h"

namespace quarzel {

void ConsoleTee::take(const std::string& line) {
  if (is_problem_line(line, seen_.last)) seen_.problems.push_back(line);
  seen_.last = line;
}

bool ConsoleTee::begin() {
  end();
  seen_ = ConsoleLines{};
  // The callback holds this object's address, so the object must stay in place until end.
  active_ = start_console_watch(STDOUT_FILENO, [this](const std::string& line) { take(line); });
  return active_;
}

ConsoleLines ConsoleTee::end() {
  if (!active_) return {};
  stop_console_watch();
  active_ = false;
  return std::move(seen_);
}

bool is_problem_line(const std::string& l, const std::string& previous) {
  // A model without its analysis-information file is a complete model.
  if (l == "FILE OPEN ERROR" && previous.rfind("analysis_info_file_name:", 0) == 0) return false;
  const std::size_t text = l.find_first_not_of(' ');
  // The npos test must come first: on a blank line compare would throw out_of_range.
  const bool capitalised = text != std::string::npos &&
                           (l.compare(text, 5, "Error") == 0 || l.compare(text, 7, "Warning") == 0);
  return capitalised || l.find("WARNING") != std::string::npos ||
         l.find("ERROR") != std::string::npos;
}

}  // namespace quarzel
