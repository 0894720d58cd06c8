// Wall-clock timing of a benchmark stage with the program's console lines sent to /dev/null.
#pragma once

#include <chrono>

#include "common/quiet_stdout.h"

namespace quarzel_bench {

// Runs `work` quietly; returns its wall seconds.
template <class F>
double quiet_seconds(F work) {
  QuietStdout quiet;
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace quarzel_bench
