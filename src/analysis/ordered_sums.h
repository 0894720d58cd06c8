// Sums over long arrays on several threads that give the one-thread result to the bit: the
// items are summed in fixed chunks in parallel, then the chunk sums in chunk order.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "model/loop_threads.h"

namespace quarzel {

// K sums over i in [0, n): term(i, acc) adds item i's share to acc[0 .. K-1]. A thread more
// for every `grain` items (an item the size of a node's or an element's work takes a grain of
// its kind); the chunks, and so the bits, are the same on any thread count.
template <int K, class Term>
std::array<double, K> ordered_sums(long long n, const Term& term, int grain = kValueGrain) {
  constexpr long long chunk = 4096;
  const long long chunks = (n + chunk - 1) / chunk;
  std::vector<std::array<double, K>> partial(static_cast<size_t>(std::max(chunks, 0LL)));
  parallel_for(chunks, 1, loop_threads(n, grain), [&](long long c) {
    std::array<double, K> acc{};
    const long long end = std::min(n, (c + 1) * chunk);
    for (long long i = c * chunk; i < end; i++) term(i, acc);
    partial[c] = acc;
  });
  std::array<double, K> total{};
  for (const std::array<double, K>& p : partial)
    for (int k = 0; k < K; k++) total[k] += p[k];
  return total;
}

}  // namespace quarzel
