#include "app/session_log.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdio>

#include "app/console_watch.h"

namespace quarzel {

SessionLog::SessionLog(QObject* parent) : QObject(parent) {}

SessionLog::~SessionLog() {
  if (watching_) stop_console_watch();
}

bool SessionLog::start() {
  if (watching_) return true;
  watching_ = start_console_watch(1, [this](const std::string& l, bool r) { take(l, r); });
  return watching_;
}

// In the printing thread, under the stream's lock: the first waiting line asks the window's
// thread to take them in.
void SessionLog::take(const std::string& line, bool returned) {
  std::lock_guard<std::mutex> hold(mutex_);
  pending_.push_back({line, returned});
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
  const bool replaced = last_returned_ && !lines_.empty();
  if (replaced) {
    counts_[static_cast<int>(lines_.back().severity)]--;
    lines_.pop_back();
  }
  for (std::size_t i = 0; i < arrived.size(); i++) {
    const Pending& p = arrived[i];
    if (p.returned && i + 1 < arrived.size()) continue;
    lines_.push_back({p.text, line_severity(p.text, previous_), total()});
    counts_[static_cast<int>(lines_.back().severity)]++;
    previous_ = p.text;
  }
  last_returned_ = arrived.back().returned;
  long long dropped = 0;
  if (lines_.size() > max_lines) {
    dropped = static_cast<long long>(max_lines / 10);
    for (long long n = 0; n < dropped; n++) counts_[static_cast<int>(lines_[n].severity)]--;
    lines_.erase(lines_.begin(), lines_.begin() + dropped);
    first_ += dropped;
  }
  emit linesAdded(dropped, replaced);
}

std::vector<LogLine> SessionLog::problems_since(long long from) const {
  std::vector<LogLine> found;
  for (long long n = std::max(from, first_); n < total(); n++) {
    const LogLine& l = lines_[n - first_];
    if (l.severity != Severity::info) found.push_back(l);
  }
  return found;
}

std::string SessionLog::last_since(long long from) const {
  if (total() <= std::max(from, first_)) return "";
  return lines_.back().text;
}

}  // namespace quarzel
