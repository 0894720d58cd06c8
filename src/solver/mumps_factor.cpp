#include "solver/mumps_factor.h"

#include <dmumps_c.h>
#include <mpi.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "model/report.h"
#include "solver/rank_group.h"

namespace quarzel {

struct MumpsFactor {
  DMUMPS_STRUC_C s;
  int id = 0;
  bool ended = false;
  bool analysed = false;
  bool out_of_core = false;
  int rows = 0;
  long long pattern_entries = -1;  // this rank's entries at the last analysis
  std::vector<int> perm_in;        // rank 0: position of every equation in the pivot order
  DistributedEntries entries;
  std::string prefix;  // of this rank's out-of-core files
  MumpsOutcome estimate;
};

namespace {

// MUMPS counts from 1, as its documentation numbers its parameters.
int& icntl(DMUMPS_STRUC_C& s, int i) {
  return s.icntl[i - 1];
}
int infog(const DMUMPS_STRUC_C& s, int i) {
  return s.infog[i - 1];
}
int info(const DMUMPS_STRUC_C& s, int i) {
  return s.info[i - 1];
}

// A negative MUMPS count is in millions.
double count_of(int v) {
  return v < 0 ? -1e6 * v : static_cast<double>(v);
}

// Memory relaxation (percent over the analysis's estimate) of the first attempt; a factorisation
// that runs out of its workspace (delayed pivots of an indefinite matrix need more) tries again
// with twice as much, a few times.
constexpr int kFirstRelaxation = 30;
constexpr int kAttempts = 4;

bool workspace_too_small(int error) {
  return error == -8 || error == -9 || error == -14 || error == -15 || error == -17 || error == -20;
}

std::map<int, MumpsFactor*>& live_instances() {
  static std::map<int, MumpsFactor*> live;
  return live;
}

// Runs one MUMPS phase with the BLAS and MUMPS's own OpenMP loops on `threads` threads.
void run_job(MumpsFactor& f, int job, int threads) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  icntl(f.s, 16) = threads;
  f.s.job = job;
  dmumps_c(&f.s);
  omp_set_num_threads(saved);
}

// Settings of every phase: messages off (failures are reported in the program's own words),
// entries distributed over the ranks, the sequential analysis on rank 0 with the given pivot
// order, and the root front factorised without ScaLAPACK so that the negative pivots count
// every negative eigenvalue of D (the inertia of the Sturm check).
void set_controls(MumpsFactor& f) {
  DMUMPS_STRUC_C& s = f.s;
  for (int i : {1, 2, 3}) icntl(s, i) = -1;
  icntl(s, 4) = 0;
  icntl(s, 5) = 0;
  icntl(s, 18) = 3;
  icntl(s, 28) = 1;
  icntl(s, 13) = 1;
}

std::string ooc_dir() {
  std::error_code ec;
  std::filesystem::create_directories(MUMPS_OOC_DIR, ec);
  return std::filesystem::absolute(MUMPS_OOC_DIR, ec).string();
}

// The files whose names start with this rank's prefix, left when MUMPS could not remove them.
void remove_ooc_files(const MumpsFactor& f) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(MUMPS_OOC_DIR, ec))
    if (entry.path().filename().string().rfind(f.prefix, 0) == 0)
      std::filesystem::remove(entry.path(), ec);
}

void end_instance(MumpsFactor& f) {
  run_job(f, -2, 1);
  remove_ooc_files(f);
  live_instances().erase(f.id);
  f.ended = true;
}

void give_entries(MumpsFactor& f) {
  f.s.nnz_loc = static_cast<MUMPS_INT8>(f.entries.row.size());
  f.s.irn_loc = f.entries.row.data();
  f.s.jcn_loc = f.entries.col.data();
  f.s.a_loc = f.entries.value.data();
}

void free_entries(MumpsFactor& f) {
  f.entries = DistributedEntries();
  f.s.irn_loc = f.s.jcn_loc = nullptr;
  f.s.a_loc = nullptr;
}

// The failure, with the estimates of the analysis when there was one (they tell what memory the
// factorisation needed).
MumpsOutcome failure(const DMUMPS_STRUC_C& s, const MumpsOutcome& estimate = MumpsOutcome()) {
  MumpsOutcome o = estimate;
  o.ok = false;
  o.error = infog(s, 1);
  o.detail = infog(s, 2);
  // A rank that only saw another's error reports -1 and that rank's number.
  o.failed_rank = info(s, 1) == -1 ? info(s, 2) : this_rank();
  return o;
}

// The analysis of the pattern with rank 0's pivot order, and the estimates that decide whether
// the factor stays in core.
MumpsOutcome analyse(MumpsFactor& f, const MumpsRequest& request, const std::vector<int>& order) {
  DMUMPS_STRUC_C& s = f.s;
  s.n = request.rows;
  f.perm_in.clear();
  if (this_rank() == 0 && static_cast<int>(order.size()) == request.rows) {
    f.perm_in.resize(order.size());
    for (std::size_t k = 0; k < order.size(); k++) f.perm_in[order[k]] = static_cast<int>(k) + 1;
  }
  const bool ordered = share_count(f.perm_in.empty() ? 0 : 1) == 1;
  icntl(s, 7) = ordered ? 1 : 7;
  s.perm_in = f.perm_in.empty() ? nullptr : f.perm_in.data();
  run_job(f, 1, request.threads);
  if (infog(s, 1) < 0) return failure(s);
  f.analysed = true;
  f.rows = request.rows;
  f.pattern_entries = static_cast<long long>(f.entries.row.size());
  MumpsOutcome& e = f.estimate;
  e.ordered = ordered;
  e.factor_entries = count_of(infog(s, 3));
  e.factor_mb = e.factor_entries * 8.0 / 1e6;
  e.largest_rank_mb = largest_over_ranks(count_of(info(s, 3)) * 8.0 / 1e6);
  e.in_core_rank_mb = infog(s, 16);
  e.out_of_core_rank_mb = infog(s, 26);
  e.flops = s.rinfog[0];
  e.out_of_core = e.largest_rank_mb > request.memory_mb;
  e.ok = true;
  return e;
}

}  // namespace

void MumpsFactorDeleter::operator()(MumpsFactor* f) const {
  if (!f->ended) {
    RankCommand release;
    release.op = RankOp::release;
    release.factor = f->id;
    send_command(release);
    end_instance(*f);
  }
  delete f;
}

MumpsFactorPtr mumps_start(int symmetry, int id) {
  MumpsFactorPtr f(new MumpsFactor);
  std::memset(&f->s, 0, sizeof f->s);
  f->id = id;
  f->s.comm_fortran = static_cast<MUMPS_INT>(MPI_Comm_c2f(MPI_COMM_WORLD));
  f->s.par = 1;
  f->s.sym = symmetry;
  run_job(*f, -1, 1);
  live_instances()[id] = f.get();
  on_ranks_end(end_mumps_instances);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "ooc.r%d.p%d.f%d.", this_rank(), static_cast<int>(getpid()),
                id);
  f->prefix = prefix;
  return f;
}

MumpsOutcome mumps_factorise(MumpsFactor& f, DistributedEntries&& mine, const MumpsRequest& request,
                             const std::vector<int>& order) {
  DMUMPS_STRUC_C& s = f.s;
  f.entries = std::move(mine);
  give_entries(f);
  set_controls(f);
  const bool same_pattern = f.analysed && f.rows == request.rows &&
                            f.pattern_entries == static_cast<long long>(f.entries.row.size());
  if (!all_ranks_ok(same_pattern)) {
    const MumpsOutcome analysed = analyse(f, request, order);
    if (!analysed.ok) {
      free_entries(f);
      return analysed;
    }
  }
  f.out_of_core = f.estimate.out_of_core;
  icntl(s, 22) = f.out_of_core ? 1 : 0;
  std::snprintf(s.ooc_tmpdir, sizeof s.ooc_tmpdir, "%s", ooc_dir().c_str());
  std::snprintf(s.ooc_prefix, sizeof s.ooc_prefix, "%s", f.prefix.c_str());
  icntl(s, 24) = request.pivot_tolerance > 0 ? 1 : 0;
  s.cntl[2] = request.pivot_tolerance;
  icntl(s, 14) = kFirstRelaxation;
  for (int attempt = 0; attempt < kAttempts; attempt++) {
    run_job(f, 2, request.threads);
    if (!workspace_too_small(infog(s, 1))) break;
    icntl(s, 14) *= 2;
  }
  free_entries(f);
  if (infog(s, 1) < 0) return failure(s, f.estimate);
  MumpsOutcome o = f.estimate;
  o.negative_pivots = infog(s, 12);
  if (request.pivot_tolerance > 0 && infog(s, 28) > 0) {
    o.ok = false;
    if (this_rank() == 0 && s.pivnul_list != nullptr) o.null_pivot = s.pivnul_list[0] - 1;
  }
  return o;
}

bool mumps_solve(MumpsFactor& f, double* X, int q, int threads) {
  DMUMPS_STRUC_C& s = f.s;
  icntl(s, 20) = 0;
  icntl(s, 21) = 0;
  s.nrhs = q;
  s.lrhs = f.rows;
  s.rhs = this_rank() == 0 ? X : nullptr;
  run_job(f, 3, threads);
  s.rhs = nullptr;
  if (infog(s, 1) >= 0) return true;
  if (this_rank() == 0)
    report_error("Error: the MUMPS solution failed: INFOG(1)=%d, INFOG(2)=%d\n", infog(s, 1),
                 infog(s, 2));
  return false;
}

void end_mumps_instances() {
  while (!live_instances().empty()) end_instance(*live_instances().begin()->second);
}

}  // namespace quarzel
