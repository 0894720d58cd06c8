#include "analysis/loop_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/settings.h"
#include "model/thread_policy.h"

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

namespace {

void relax() {
  __builtin_ia32_pause();
}

// The workers of run_in_chunks. A loop is published by making the generation odd (no worker
// may start on it), waiting until no worker is still inside the last one, writing it, and
// making the generation even; a worker counts itself in (active) and checks the generation
// again before it reads the loop, so that it never reads one half written.
class ChunkPool {
 public:
  void run(long long items, long long chunk, int threads, ChunkRun fn, const void* body) {
    std::unique_lock<std::mutex> one_loop(loop_mutex_, std::try_to_lock);
    if (!one_loop.owns_lock()) {
      fn(body, 0, items);
      return;
    }
    grow(threads - 1);
    generation_.fetch_add(1);  // odd: being written
    while (active_.load() != 0) relax();
    fn_ = fn;
    body_ = body;
    items_ = items;
    chunk_ = chunk;
    helpers_ = threads - 1;
    next_.store(0);
    done_.store(0);
    generation_.fetch_add(1);  // even: ready
    { std::lock_guard<std::mutex> lock(sleep_mutex_); }
    wake_.notify_all();
    take_chunks();
    for (int spins = 0; done_.load(std::memory_order_acquire) < items; spins++)
      if (spins < kIdleSpinCount)
        relax();
      else
        std::this_thread::yield();
  }

 private:
  void grow(int workers) {
    while (static_cast<int>(workers_.size()) < workers) {
      const int index = static_cast<int>(workers_.size());
      workers_.emplace_back([this, index] { work(index); });
      workers_.back().detach();
    }
  }

  void take_chunks() {
    for (;;) {
      const long long lo = next_.fetch_add(chunk_);
      if (lo >= items_) return;
      const long long hi = std::min(lo + chunk_, items_);
      fn_(body_, lo, hi);
      done_.fetch_add(hi - lo, std::memory_order_release);
    }
  }

  // The generation once it is even and differs from seen: a spin, then sleep until woken.
  unsigned next_generation(unsigned seen) {
    auto ready = [&](unsigned g) { return g != seen && g % 2 == 0; };
    unsigned g = generation_.load();
    for (int spins = 0; !ready(g) && spins < kIdleSpinCount; spins++) {
      relax();
      g = generation_.load();
    }
    if (ready(g)) return g;
    std::unique_lock<std::mutex> lock(sleep_mutex_);
    wake_.wait(lock, [&] { return ready(g = generation_.load()); });
    return g;
  }

  void work(int index) {
    unsigned seen = 0;
    for (;;) {
      const unsigned g = next_generation(seen);
      seen = g;
      active_.fetch_add(1);
      if (generation_.load() == g && index < helpers_) take_chunks();
      active_.fetch_sub(1);
    }
  }

  std::mutex loop_mutex_;  // one loop at a time
  std::vector<std::thread> workers_;
  std::atomic<unsigned> generation_{0};
  std::atomic<int> active_{0};
  std::mutex sleep_mutex_;
  std::condition_variable wake_;
  // The loop being run.
  ChunkRun fn_ = nullptr;
  const void* body_ = nullptr;
  long long items_ = 0, chunk_ = 1;
  int helpers_ = 0;
  std::atomic<long long> next_{0}, done_{0};
};

}  // namespace

void run_in_chunks(long long items, long long chunk, int threads, ChunkRun run, const void* body) {
  // Kept to the end of the process: its workers sleep there, and no loop may find it gone.
  static ChunkPool* const pool = new ChunkPool;
  pool->run(items, std::max(chunk, 1LL), threads, run, body);
}

}  // namespace quarzel
