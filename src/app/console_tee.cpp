/*
 * Keeps the last console line and the reported problems between begin() and end(), using the
 * process's single console watch and report listener.
 */
#include "app/console_tee.h"

#include <unistd.h>

#include <cstdio>

#include "app/console_watch.h"

namespace quarzel {

std::vector<ReportedLine> reported_lines(Severity severity, const std::string& text) {
  std::vector<ReportedLine> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find_first_of("\r\n", from);
    if (to == std::string::npos) to = text.size();
    // Skips empty pieces, so "a\r\nb" gives just "a" and "b".
    if (to > from) lines.push_back({severity, text.substr(from, to - from)});
    from = to + 1;
  }
  return lines;
}

bool ConsoleTee::begin() {
  // Ends a running capture, dropping its lines, since a second watch would be refused.
  end();
  seen_ = ConsoleLines{};
  active_ =
      start_console_watch(STDOUT_FILENO, [this](const std::string& line) { seen_.last = line; });
  if (!active_) return false;
  outer_ = set_report_listener([this](Severity severity, const std::string& text) {
    for (ReportedLine& l : reported_lines(severity, text)) seen_.problems.push_back(std::move(l));
  });
  return true;
}

ConsoleLines ConsoleTee::end() {
  if (!active_) return {};
  // Comes before seen_ is handed over, as stopping may still deliver a last line.
  stop_console_watch();
  set_report_listener(std::move(outer_));
  outer_ = nullptr;
  active_ = false;
  return std::move(seen_);
}

}  // namespace quarzel
