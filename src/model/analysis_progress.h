// What a long-running driver reports while it runs, and how it learns that it is to stop: a
// phase name with the fraction done, and a cancel query the driver asks at its check points
// (between phases, every few hundred rows of a factorisation, every iteration or step). The
// caller owns it; a driver given none reports nothing and runs to its end.
#pragma once

#include <functional>

namespace quarzel {

struct AnalysisProgress {
  std::function<void(const char* phase, double fraction)> report;
  std::function<bool()> cancelled;
};

inline void report_progress(const AnalysisProgress* p, const char* phase, double fraction) {
  if (p && p->report) p->report(phase, fraction);
}

inline bool cancel_requested(const AnalysisProgress* p) {
  return p && p->cancelled && p->cancelled();
}

}  // namespace quarzel
