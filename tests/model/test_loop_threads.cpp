// The threads of the explicit loops: how many a loop gets, and that the chunked loops visit every
// item exactly once whatever the threads, the chunks and the load.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/busy_loop.h"
#include "model/loop_threads.h"
#include "model/settings.h"

namespace {

using namespace quarzel;

struct ThreadsCase {
  long long items;
  int grain, n_threads, expected;
};

TEST(LoopThreads, OneThreadPerGrainUpToNThreads) {
  const int saved = N_THREADS;
  const ThreadsCase cases[] = {
      {0, 64, 8, 1},    {63, 64, 8, 1},   {64, 64, 8, 1},       {128, 64, 8, 2},
      {1000, 64, 8, 8}, {1000, 64, 0, 1}, {1LL << 40, 1, 5, 5}, {1000, 0, 8, 8},
  };
  for (const ThreadsCase& c : cases) {
    N_THREADS = c.n_threads;
    EXPECT_EQ(loop_threads(c.items, c.grain), c.expected) << c.items << " " << c.grain;
  }
  N_THREADS = saved;
}

// Every item is visited once (counts of 1), for few and many items against the threads, one
// and many chunks, while busy threads take cores from the loop's threads.
TEST(LoopThreads, ChunkedLoopVisitsEveryItemOnce) {
  const int saved = N_THREADS;
  N_THREADS = 5;
  loop_grain = 1;
  quarzel_test::BusyLoops busy(2);
  for (long long items : {1LL, 4LL, 5LL, 6LL, 39LL, 40LL, 41LL, 1000LL, 100003LL})
    for (int repeat = 0; repeat < 20; repeat++) {
      std::vector<std::atomic<int>> visits(items);
      parallel_items(items, 1, [&](long long i) { visits[i].fetch_add(1); });
      long long wrong = 0;
      for (const std::atomic<int>& v : visits) wrong += v.load() != 1;
      ASSERT_EQ(wrong, 0) << items << " items";
    }
  loop_grain = 0;
  N_THREADS = saved;
}

// Loops started from two threads at once both complete, each item once (one of them runs on its
// own thread while the other has the workers).
TEST(LoopThreads, LoopsFromTwoThreadsAtOnce) {
  const int saved = N_THREADS;
  N_THREADS = 4;
  loop_grain = 1;
  std::vector<std::atomic<int>> a(50000), b(50000);
  std::thread other([&] {
    for (int r = 0; r < 50; r++) parallel_items(50000, 1, [&](long long i) { b[i].fetch_add(1); });
  });
  for (int r = 0; r < 50; r++) parallel_items(50000, 1, [&](long long i) { a[i].fetch_add(1); });
  other.join();
  loop_grain = 0;
  N_THREADS = saved;
  for (size_t i = 0; i < a.size(); i++) {
    ASSERT_EQ(a[i].load(), 50) << i;
    ASSERT_EQ(b[i].load(), 50) << i;
  }
}

}  // namespace
