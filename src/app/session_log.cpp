#include "app/session_log.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdio>

#include "app/console_watch.h"

namespace quarzel {

namespace {

// A report's line is looked for among this many of the newest lines.
constexpr std::size_t report_reach = 64;

LogLevel level_of(Severity s) {
  return s == Severity::error ? LogLevel::error : LogLevel::warning;
}

}  // namespace

SessionLog::SessionLog(QObject* parent) : QObject(parent) {}

SessionLog::~SessionLog() {
  if (!watching_) return;
  stop_console_watch();
  set_report_listener(std::move(outer_));
}

bool SessionLog::start() {
  if (watching_) return true;
  watching_ = start_console_watch(1, [this](const std::string& l, bool r) { take(l, r); });
  if (watching_)
    outer_ = set_report_listener(
        [this](Severity severity, const std::string& text) { take_report(severity, text); });
  return watching_;
}

// In the printing thread, under the stream's lock.
void SessionLog::take(const std::string& line, bool returned) {
  push(line, returned, LogLevel::info);
}

// In the reporting thread, after the report's text has been printed.
void SessionLog::take_report(Severity severity, const std::string& text) {
  for (std::string& line : text_lines(text)) push(std::move(line), false, level_of(severity));
}

// The first waiting item asks the window's thread to take them in.
void SessionLog::push(std::string text, bool returned, LogLevel report) {
  std::lock_guard<std::mutex> hold(mutex_);
  pending_.push_back({std::move(text), returned, report});
  if (pending_.size() == 1)
    QMetaObject::invokeMethod(this, &SessionLog::deliver, Qt::QueuedConnection);
}

void SessionLog::catch_up() {
  std::fflush(stdout);
  deliver();
}

// A counter line ending in "\r" is overwritten by the next line, as on a terminal, so that a
// long loop leaves one line, not thousands.
void SessionLog::deliver() {
  std::vector<Pending> arrived;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    arrived.swap(pending_);
  }
  if (arrived.empty()) return;
  const long long delivered = total();
  bool replaced = false, relevelled = false;
  for (const Pending& p : arrived) {
    if (p.report != LogLevel::info) {
      relevelled = mark(p.text, p.report, delivered) || relevelled;
      continue;
    }
    if (last_returned_ && !lines_.empty()) {
      replaced = replaced || lines_.back().number < delivered;
      counts_[static_cast<int>(lines_.back().level)]--;
      lines_.pop_back();
    }
    append(p.text);
    last_returned_ = p.returned;
  }
  long long dropped = 0;
  if (lines_.size() > max_lines) {
    dropped = static_cast<long long>(max_lines / 10);
    for (long long n = 0; n < dropped; n++) counts_[static_cast<int>(lines_[n].level)]--;
    lines_.erase(lines_.begin(), lines_.begin() + dropped);
    first_ += dropped;
  }
  emit linesAdded(dropped, replaced, relevelled);
}

// A line whose report came before it (a report without its line end) takes its severity.
void SessionLog::append(const std::string& text) {
  LogLevel level = LogLevel::info;
  const auto report = std::find_if(unmatched_.begin(), unmatched_.end(),
                                   [&](const Pending& p) { return p.text == text; });
  if (report != unmatched_.end()) {
    level = report->report;
    unmatched_.erase(report);
  }
  lines_.push_back({text, level, total()});
  counts_[static_cast<int>(level)]++;
}

// The newest line with the report's text takes its severity.
bool SessionLog::mark(const std::string& text, LogLevel level, long long delivered) {
  const std::size_t reach = std::min(lines_.size(), report_reach);
  for (std::size_t k = 1; k <= reach; k++) {
    LogLine& l = lines_[lines_.size() - k];
    if (l.level != LogLevel::info || l.text != text) continue;
    counts_[static_cast<int>(LogLevel::info)]--;
    counts_[static_cast<int>(level)]++;
    l.level = level;
    return l.number < delivered;
  }
  if (unmatched_.size() < report_reach) unmatched_.push_back({text, false, level});
  return false;
}

std::vector<LogLine> SessionLog::problems_since(long long from) const {
  std::vector<LogLine> found;
  for (long long n = std::max(from, first_); n < total(); n++) {
    const LogLine& l = lines_[n - first_];
    if (l.level != LogLevel::info) found.push_back(l);
  }
  return found;
}

std::string SessionLog::last_since(long long from) const {
  if (total() <= std::max(from, first_)) return "";
  return lines_.back().text;
}

}  // namespace quarzel
