/*
 * Limits a loop's threads by its length: 5000 items at a grain of 1024 get at most 4.
 */
#include "analysis/loop_threads.h"

#include <algorithm>

#include "model/settings.h"

namespace quarzel {

int loop_grain = 1024;

int loop_threads(long long items) {
  const long long by_size = std::max(1LL, items / std::max(loop_grain, 1));
  return static_cast<int>(std::min<long long>(std::max(N_THREADS, 1), by_size));
}

}  // namespace quarzel
