// What a long-running driver reports while it runs, and how it learns that it is to stop: a
// phase name with the fraction done, and a cancel query the driver asks at its check points
// (between phases, every few hundred rows of a factorisation, every iteration or step). The
// caller owns it; a driver given none reports nothing and runs to its end.
#pragma once

#include <cstdio>
#include <functional>

#include "model/history_table.h"

namespace quarzel {

struct AnalysisProgress {
  std::function<void(const char* phase, double fraction)> report;
  std::function<bool()> cancelled;
  // The run's history so far, at every output interval or load step (on the driver's thread).
  std::function<void(const HistoryTable& history)> history;
};

inline void report_progress(const AnalysisProgress* p, const char* phase, double fraction) {
  if (p && p->report) p->report(phase, fraction);
}

inline void report_history(const AnalysisProgress* p, const HistoryTable& history) {
  if (p && p->history) p->history(history);
}

inline bool cancel_requested(const AnalysisProgress* p) {
  return p && p->cancelled && p->cancelled();
}

// At a driver's check point: true (after saying so on the console) when the run is to stop.
inline bool stop_here(const AnalysisProgress* p) {
  if (!cancel_requested(p)) return false;
  std::printf("Analysis cancelled\n");
  return true;
}

}  // namespace quarzel
