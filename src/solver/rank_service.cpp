/*
 * Each factorisation takes the same steps on every rank: make the entries, agree that all
 * succeeded, then start or reuse the MUMPS instance and factorise. Ranks other than 0 get there
 * through a command loop that keeps their factors in a map by the command's factor number.
 */
#include "solver/rank_service.h"

#include <cstdio>
#include <map>
#include <new>

namespace quarzel {

namespace {

// This rank's entries, a failure to make them (not enough memory, above all) reported by the
// rank itself.
bool make_entries(const RankCommand& c, const RankEntries& entries, DistributedEntries& mine) {
  // No function means nothing to add, which counts as success.
  if (!entries) return true;
  try {
    return entries(c, mine);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "rank %d: Error: not enough memory for its entries of the matrix\n",
                 this_rank());
    return false;
  }
}

}  // namespace

MumpsOutcome factorise_on_ranks(MumpsFactorPtr& f, const RankCommand& c, const RankEntries& entries,
                                const std::vector<int>& order) {
  DistributedEntries mine;
  // A failed rank must still make this collective call, or the others would wait in it; if ranks 2
  // and 3 fail, all get 2.
  const int failed = first_failed_rank(make_entries(c, entries, mine));
  if (failed >= 0) {
    MumpsOutcome o;
    o.failed_rank = failed;
    o.no_entries = true;
    return o;
  }
  if (f == nullptr) f = mumps_start(c.symmetry, c.factor);
  MumpsRequest request;
  request.rows = c.rows;
  request.pivot_tolerance = c.pivot_tolerance;
  request.memory_mb = c.memory_mb;
  request.threads = rank_threads(c.threads);
  return mumps_factorise(*f, std::move(mine), request, order);
}

int serve_rank(const RankEntries& entries) {
  std::map<int, MumpsFactorPtr> factors;
  for (;;) {
    const RankCommand c = wait_command();
    switch (c.op) {
      case RankOp::factor:
        // A new number gets a null slot, filled in place; it stays null if the entries fail, and a
        // later solve skips it.
        factorise_on_ranks(factors[c.factor], c, c.assembly == 0 ? RankEntries() : entries, {});
        break;
      case RankOp::solve:
        if (factors[c.factor] != nullptr)
          mumps_solve(*factors[c.factor], nullptr, c.columns, rank_threads(c.threads));
        break;
      case RankOp::release:
        factors.erase(c.factor);
        break;
      case RankOp::end:
        // Rank 0 ends its factors in the same order.
        while (!factors.empty()) factors.erase(factors.begin());
        return c.status;
    }
  }
}

}  // namespace quarzel
