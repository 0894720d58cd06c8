#include "analysis/loop_threads.h"

#include <algorithm>

#include "model/settings.h"

namespace quarzel {

int loop_grain = 0;

int loop_threads(long long items, int grain) {
  const long long g = loop_grain > 0 ? loop_grain : std::max(grain, 1);
  const long long by_size = std::max(1LL, items / g);
  return static_cast<int>(std::min<long long>(std::max(N_THREADS, 1), by_size));
}

int loop_chunk(long long items, int threads) {
  if (threads <= 1) return static_cast<int>(std::max(1LL, std::min<long long>(items, 1 << 30)));
  return static_cast<int>(std::max(1LL, items / (8LL * threads)));
}

}  // namespace quarzel
