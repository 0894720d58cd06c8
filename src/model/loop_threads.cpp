#include "model/loop_threads.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "model/settings.h"

namespace quarzel {

int loop_grain = 0;

int loop_threads(long long items, int grain) {
  const long long g = loop_grain > 0 ? loop_grain : std::max(grain, 1);
  const long long by_size = std::max(1LL, items / g);
  return static_cast<int>(std::min<long long>(std::max(N_THREADS, 1), by_size));
}

int work_threads(double work, double grain, long long items) {
  const double by_work = loop_grain > 0 ? static_cast<double>(items) : work / std::max(grain, 1.0);
  const double cap = std::min<double>(std::max(N_THREADS, 1), static_cast<double>(items));
  return static_cast<int>(std::max(1.0, std::min(cap, by_work)));
}

int loop_chunk(long long items, int threads) {
  if (threads <= 1) return static_cast<int>(std::max(1LL, std::min<long long>(items, 1 << 30)));
  return static_cast<int>(std::max(1LL, items / (8LL * threads)));
}

namespace {

thread_local bool computing_chunk = false;

// Spins a worker makes for the next loop, and the caller for the chunks of others, before it
// sleeps: about 7 microseconds, which carries a worker over the steps of a sequence of short
// loops, while it sleeps through a serial stretch between them. A loop does not wait for its
// workers to wake (the caller takes chunks at once), so a longer spin gains little and costs
// the other programs of the desktop its core's time: on a 1.1e5-equation skyline factorisation
// spins of 65 microseconds took a quarter more CPU time than these, for no shorter run.
constexpr int kPoolSpinCount = 300;

void relax() {
  __builtin_ia32_pause();
}

// The loop being run is published in one word: its number, its chunk count and the next chunk
// to take. A thread takes a chunk by raising the next chunk with a compare-and-swap that holds
// only while the word still names the loop it saw, and reads the loop's function and bounds only
// once it holds a chunk, so a thread that comes late to a finished loop finds it so and takes
// nothing, and the next loop need not wait for it.
constexpr int kLoopBits = 24, kChunkBits = 20;
constexpr uint64_t kChunkMask = (uint64_t{1} << kChunkBits) - 1;
constexpr long long kMostChunks = static_cast<long long>(kChunkMask);

uint64_t ticket_of(uint64_t loop, uint64_t chunks) {
  return (loop << (2 * kChunkBits)) | (chunks << kChunkBits);
}
uint64_t loop_of(uint64_t t) {
  return t >> (2 * kChunkBits);
}
uint64_t chunks_of(uint64_t t) {
  return (t >> kChunkBits) & kChunkMask;
}
uint64_t next_of(uint64_t t) {
  return t & kChunkMask;
}

class ChunkPool {
 public:
  void run(long long items, long long chunk, int threads, ChunkRun fn, const void* body) {
    std::unique_lock<std::mutex> one_loop(loop_mutex_, std::defer_lock);
    if (computing_chunk || !one_loop.try_lock()) {
      fn(body, 0, items);
      return;
    }
    chunk = std::max(chunk, (items + kMostChunks - 1) / kMostChunks);
    grow(threads - 1);
    fn_ = fn;
    body_ = body;
    items_ = items;
    chunk_ = chunk;
    done_.store(0, std::memory_order_relaxed);
    loop_ = (loop_ + 1) & ((uint64_t{1} << kLoopBits) - 1);
    places_.store((loop_ << 32) | static_cast<uint64_t>(threads - 1), std::memory_order_relaxed);
    ticket_.store(ticket_of(loop_, static_cast<uint64_t>((items + chunk - 1) / chunk)));
    wake(threads - 1);
    take_chunks(loop_);
    wait_until_done(items);
  }

 private:
  // Wakes up to `helpers` sleeping workers: a loop on few threads leaves the others asleep.
  void wake(int helpers) {
    const int sleeping = sleepers_.load();
    if (sleeping == 0) return;
    { std::lock_guard<std::mutex> lock(sleep_mutex_); }
    if (helpers >= sleeping) {
      wake_.notify_all();
      return;
    }
    for (int i = 0; i < helpers; i++) wake_.notify_one();
  }

  void grow(int workers) {
    while (static_cast<int>(workers_.size()) < workers) {
      workers_.emplace_back([this] { work(); });
      workers_.back().detach();
    }
  }

  void take_chunks(uint64_t loop) {
    computing_chunk = true;
    for (uint64_t t = ticket_.load(std::memory_order_acquire);;) {
      if (loop_of(t) != loop || next_of(t) >= chunks_of(t)) break;
      if (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire))
        continue;
      const long long items = items_;
      const long long lo = static_cast<long long>(next_of(t)) * chunk_;
      const long long hi = std::min(lo + chunk_, items);
      fn_(body_, lo, hi);
      const long long done = done_.fetch_add(hi - lo, std::memory_order_acq_rel) + (hi - lo);
      if (done == items && caller_waits_.load()) {
        { std::lock_guard<std::mutex> lock(done_mutex_); }
        done_wake_.notify_one();
      }
      t = ticket_.load(std::memory_order_acquire);
    }
    computing_chunk = false;
  }

  // The caller waits for the chunks other threads still compute: a spin, then asleep.
  void wait_until_done(long long items) {
    for (int spins = 0; spins < kPoolSpinCount; spins++) {
      if (done_.load(std::memory_order_acquire) == items) return;
      relax();
    }
    caller_waits_.store(true);
    std::unique_lock<std::mutex> lock(done_mutex_);
    done_wake_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == items; });
    caller_waits_.store(false);
  }

  // The ticket of a loop other than `seen`: a spin, then asleep until a loop is published.
  uint64_t next_loop(uint64_t seen) {
    uint64_t t = ticket_.load(std::memory_order_acquire);
    for (int spins = 0; loop_of(t) == seen && spins < kPoolSpinCount; spins++) {
      relax();
      t = ticket_.load(std::memory_order_acquire);
    }
    if (loop_of(t) != seen) return t;
    sleepers_.fetch_add(1);
    std::unique_lock<std::mutex> lock(sleep_mutex_);
    wake_.wait(lock, [&] { return loop_of(t = ticket_.load()) != seen; });
    sleepers_.fetch_sub(1);
    return t;
  }

  // Takes one of the places for helpers of loop `loop`; none when the loop is no longer the
  // one published, so a worker late from an earlier loop takes no place of the next.
  bool take_place(uint64_t loop) {
    uint64_t p = places_.load(std::memory_order_relaxed);
    while ((p >> 32) == loop && (p & 0xffffffffu) > 0)
      if (places_.compare_exchange_weak(p, p - 1, std::memory_order_relaxed)) return true;
    return false;
  }

  // A worker joins a loop while it has places for helpers, whichever worker comes first.
  void work() {
    omp_set_num_threads(1);  // a chunk's OpenMP regions and BLAS calls stay on this thread
    uint64_t seen = 0;
    for (;;) {
      seen = loop_of(next_loop(seen));
      if (take_place(seen)) take_chunks(seen);
    }
  }

  std::mutex loop_mutex_;  // one loop at a time
  std::vector<std::thread> workers_;
  uint64_t loop_ = 0;  // the number of the last loop published
  std::atomic<uint64_t> ticket_{0};
  std::atomic<uint64_t> places_{0};  // the loop's number above, its places for helpers below
  std::atomic<int> sleepers_{0};
  std::mutex sleep_mutex_;
  std::condition_variable wake_;
  std::atomic<bool> caller_waits_{false};
  std::mutex done_mutex_;
  std::condition_variable done_wake_;
  // The loop being run, written before its ticket is published.
  ChunkRun fn_ = nullptr;
  const void* body_ = nullptr;
  long long items_ = 0, chunk_ = 1;
  std::atomic<long long> done_{0};
};

}  // namespace

bool in_parallel_loop() {
  return computing_chunk;
}

void run_in_chunks(long long items, long long chunk, int threads, ChunkRun run, const void* body) {
  // Kept to the end of the process: its workers sleep there, and no loop may find it gone.
  static ChunkPool* const pool = new ChunkPool;
  if (items <= 0) return;
  pool->run(items, std::max(chunk, 1LL), threads, run, body);
}

}  // namespace quarzel
