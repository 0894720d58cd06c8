// The window's log: every line the program writes to standard output from the moment the
// window opens, in order; the lines of problems reported through report_error and
// report_warning (model/report.h) carry their severity. Every byte still reaches the console
// as it is written (console_watch.h); lines printed on a worker thread reach the log on the
// window's thread.
#pragma once

#include <QObject>
#include <mutex>
#include <string>
#include <vector>

#include "model/report.h"

namespace quarzel {

// A line's standing in the log: the severity of a reported problem, or information.
enum class LogLevel { info, warning, error };

struct LogLine {
  std::string text;
  LogLevel level;
  long long number;  // from the start of the session
};

class SessionLog : public QObject {
  Q_OBJECT

 public:
  // At most this many lines are kept; the oldest tenth goes when there are more.
  static constexpr std::size_t max_lines = 200000;

  explicit SessionLog(QObject* parent = nullptr);
  ~SessionLog() override;

  // Starts watching standard output and listening to the reports; false (and the log stays
  // empty) when another watch runs.
  bool start();
  bool watching() const { return watching_; }

  // The lines so far. Line number n (counted from the start, see total()) is lines()[n -
  // first()], as long as it has not been dropped.
  const std::vector<LogLine>& lines() const { return lines_; }
  long long first() const { return first_; }
  long long total() const { return first_ + static_cast<long long>(lines_.size()); }

  // Takes in at once the lines printed so far (also those of the calling thread not yet
  // flushed); the window calls it before it reads the lines of a command that just ended.
  void catch_up();

  // Lines kept of each level.
  long long count(LogLevel l) const { return counts_[static_cast<int>(l)]; }

  // Lines of level warning or error from line number `from` on.
  std::vector<LogLine> problems_since(long long from) const;
  // The last line from number `from` on, empty when there is none.
  std::string last_since(long long from) const;

 signals:
  // Lines were appended (and, when `replaced` is set, the last one before them was a counter
  // line that the first of them overwrote); `dropped` lines were dropped from the front; with
  // `relevelled` a line delivered before took the severity of its report.
  void linesAdded(long long dropped, bool replaced, bool relevelled);

 private:
  void take(const std::string& line, bool returned);
  void take_report(Severity severity, const std::string& text);
  void push(std::string text, bool returned, LogLevel report);
  void deliver();
  void append(const std::string& text);
  // True when the marked line had been delivered before this delivery.
  bool mark(const std::string& text, LogLevel level, long long delivered);

  // A console line, or (report not info) the severity of a line reported just before it.
  struct Pending {
    std::string text;
    bool returned;
    LogLevel report;
  };
  std::mutex mutex_;
  std::vector<Pending> pending_;  // from any thread, under mutex_
  bool watching_ = false;
  std::vector<LogLine> lines_;
  long long first_ = 0;
  long long counts_[3] = {0, 0, 0};
  bool last_returned_ = false;
  std::vector<Pending> unmatched_;  // reports whose line has not come yet
  ReportListener outer_;            // the listener before the log's
};

}  // namespace quarzel
