// The distributed factorisation as the ranks take part in it: rank 0 runs the program and,
// at each factorisation, solution and release of a MUMPS factor, tells the other ranks, which
// serve its commands until it ends the run.
#pragma once

#include <functional>
#include <vector>

#include "solver/mumps_factor.h"
#include "solver/rank_group.h"

namespace quarzel {

// Makes this rank's entries of the matrix command c names. Collective: the ranks first share
// what they need from rank 0. False when this rank could not make them.
using RankEntries = std::function<bool(const RankCommand& c, DistributedEntries& mine)>;

// How the ranks make the matrix of a factorisation: kind 0, rank 0 hands in every entry of its
// compressed rows; any other kind names an assembly of the element matrices that `entries`
// makes on every rank (the other ranks serve with the same function, serve_rank).
struct RankAssembly {
  int kind = 0;
  RankEntries entries;
  double sigma = 0.0;  // the shift of an assembly of K - sigma M
};

// One factorisation on every rank, rank 0 after sending c and the others on receiving it: the
// ranks make their entries (kind 0: only rank 0, from `entries`), then the MUMPS instance
// (started on its first factorisation) factorises them. A rank that could not make its entries
// fails it on every rank. order: rank 0's pivot order, or empty.
MumpsOutcome factorise_on_ranks(MumpsFactorPtr& f, const RankCommand& c, const RankEntries& entries,
                                const std::vector<int>& order);

// The part of a rank other than 0: every command of rank 0 until the end of the run, the
// element assemblies made by `entries`. Returns the exit status rank 0 ended the run with.
int serve_rank(const RankEntries& entries);

}  // namespace quarzel
