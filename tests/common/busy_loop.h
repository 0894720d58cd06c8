// Threads that keep cores busy while a test runs, as other programs of a desktop do: the
// program's threads then start late and lose their cores now and then, so that the dynamic
// schedules hand out their chunks in an order of their own.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace quarzel_test {

class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; i++)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed))
          spins_.fetch_add(1, std::memory_order_relaxed);
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long long> spins_{0};
  std::vector<std::thread> threads_;
};

}  // namespace quarzel_test
