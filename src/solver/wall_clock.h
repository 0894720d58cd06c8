// Elapsed wall-clock time of a phase for the console timings. The process CPU clock adds up the
// time of every thread, so it would show a threaded phase as slower than it is.
#pragma once

#include <chrono>

namespace quarzel {

struct WallClock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

}  // namespace quarzel
