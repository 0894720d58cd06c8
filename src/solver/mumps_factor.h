// The distributed multifrontal LDL^T factorisation of MUMPS over the ranks of the run: every
// rank hands in the matrix entries it holds, rank 0 holds the right-hand sides and solutions,
// and the factor goes to files in log/ (MUMPS's out-of-core mode) when the largest rank's share
// of it would not fit MEMORY_SIZE. Every function here is collective: all ranks call it in the
// same order (rank_service.h arranges that).
#pragma once

#include <memory>
#include <vector>

namespace quarzel {

// One rank's entries of a symmetric matrix: 1-based rows and columns of the lower triangle
// (row >= column); entries of the same place are summed.
struct DistributedEntries {
  std::vector<int> row, col;
  std::vector<double> value;
};

struct MumpsFactor;  // MUMPS's instance and the entries it was given

// Ends the instance (its out-of-core files are removed with it).
struct MumpsFactorDeleter {
  void operator()(MumpsFactor* f) const;
};
using MumpsFactorPtr = std::unique_ptr<MumpsFactor, MumpsFactorDeleter>;

// What a factorisation gave. MUMPS reports the same on every rank.
struct MumpsOutcome {
  bool ok = false;
  int error = 0;            // INFOG(1): negative when it failed
  int detail = 0;           // INFOG(2)
  int failed_rank = -1;     // the rank the error arose on, when MUMPS says
  bool no_entries = false;  // failed_rank could not make its entries; MUMPS was not called
  int null_pivot = -1;      // 0-based equation of the first pivot found null
  int negative_pivots = 0;
  bool out_of_core = false;
  bool ordered = false;            // by the caller's nested dissection (else MUMPS's own choice)
  double factor_entries = 0;       // estimated entries of the factor, all ranks
  double factor_mb = 0;            // their storage, 8 bytes a value
  double largest_rank_mb = 0;      // the largest rank's share of it
  double in_core_rank_mb = 0;      // MUMPS's memory on the busiest rank with the factor in core
  double out_of_core_rank_mb = 0;  // and with it out of core
  double flops = 0;                // estimated operations of the factorisation
};

// Starts an instance for the given symmetry (1 positive definite, 2 general symmetric).
MumpsFactorPtr mumps_start(int symmetry, int id);

// The settings of one factorisation.
struct MumpsRequest {
  int rows = 0;
  double pivot_tolerance = 0.0;  // > 0: a pivot below it relative to the matrix is null
  double memory_mb = 0.0;        // MEMORY_SIZE: in core while the largest share fits it
  int threads = 1;
};

// Factorises the matrix whose entries the ranks hold (`mine` is this rank's), analysing its
// pattern first unless the instance has factorised the same pattern before. order (on rank 0,
// may be empty) is the pivot order: order[k] is the equation eliminated k-th. The entries are
// freed once factorised.
MumpsOutcome mumps_factorise(MumpsFactor& f, DistributedEntries&& mine, const MumpsRequest& request,
                             const std::vector<int>& order);

// X = A^-1 X for q columns of rows values on rank 0 (column-major; X is ignored elsewhere).
// False when MUMPS reports an error.
bool mumps_solve(MumpsFactor& f, double* X, int q, int threads);

// Ends every instance still alive, lowest id first (as every rank does when the run ends).
void end_mumps_instances();

// "log/": where the out-of-core factor files go.
constexpr const char* MUMPS_OOC_DIR = "log";

}  // namespace quarzel
