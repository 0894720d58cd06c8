/*
 * Runs the MUMPS branch from rank 0: each factorisation or solution is described in a RankCommand,
 * sent with send_command, and then carried out by rank 0's own call. The state between calls lives
 * in DirectFactor: mumps holds the factor and mumps_id names it in the commands. A factorisation
 * must therefore come before a solution. Results come back as a MumpsOutcome, which is turned into
 * console lines and an LdlResult.
 */
#include "solver/distributed_factor.h"

#include <algorithm>
#include <cstdio>

#include "model/report.h"
#include "model/settings.h"
#include "solver/sparse_cholesky.h"
#include "solver/wall_clock.h"

namespace quarzel {

namespace {

// Last id given out; the increment comes first, so ids start at 1 and the default mumps_id of 0
// names no factor.
int next_factor_id = 0;

// Rank 0's lower triangle of the first n compressed rows, as MUMPS entries.
bool host_entries(const std::vector<double>& A, const CompressedRows& rows, int n,
                  DistributedEntries& mine) {
  // Both triangles are stored: about half the entries and the diagonal are taken.
  const size_t lower = (rows.row_start[n - 1] + rows.row_len[n - 1] + n) / 2;
  // With a symmetric pattern and a full diagonal the size is exact: 3 full equations store 9
  // entries, and (9 + 3) / 2 = 6 are taken.
  mine.row.reserve(lower);
  mine.col.reserve(lower);
  mine.value.reserve(lower);
  for (int r = 0; r < n; r++)
    for (int k = rows.row_start[r]; k < rows.row_start[r] + rows.row_len[r]; k++) {
      // The early exit relies on ascending columns within each row; in an unsorted row it would
      // drop entries of the lower triangle.
      if (rows.cols[k] > r) break;
      // MUMPS numbers rows and columns from 1, the compressed rows from 0.
      mine.row.push_back(r + 1);
      mine.col.push_back(rows.cols[k] + 1);
      mine.value.push_back(A[k]);
    }
  return true;
}

const char* error_meaning(int error, bool out_of_core) {
  if (error == -10) return "the matrix is numerically singular";
  if (error == -13) return "memory could not be allocated";
  if (error == -40) return "the matrix is not positive definite";
  // Codes in this range are read as file errors only for an out-of-core factor; in core they fall
  // through to the general text.
  if (out_of_core && error <= -70 && error >= -99)
    return "an out-of-core factor file in log/ could not be written or read";
  if (error == -8 || error == -9 || error == -14 || error == -15 || error == -17 || error == -20)
    return "its workspace stayed too small";
  return "see INFOG(1) in the MUMPS documentation";
}

void print_estimate(const MumpsOutcome& o) {
  std::printf(
      "MUMPS: ordering=%s, factor=%.0f entries, %.1f[MB], largest rank %.1f[MB], %.3e flops, "
      "memory per rank %.0f[MB] in core, %.0f[MB] out of core: %s\n",
      o.ordered ? "METIS" : "MUMPS", o.factor_entries, o.factor_mb, o.largest_rank_mb, o.flops,
      o.in_core_rank_mb, o.out_of_core_rank_mb, o.out_of_core ? "out of core (log/)" : "in core");
}

// The failure in the program's words; the equation of a null pivot for the caller's report.
LdlResult report_failure(const MumpsOutcome& o) {
  // The order of the tests matters: missing entries first, then a MUMPS error code, and what
  // remains is taken as a null pivot. Only that last case returns an equation; the others return
  // -1.
  if (o.no_entries) {
    report_error(
        "Error: rank %d could not make its entries of the matrix; the factorisation stops\n",
        o.failed_rank);
    return {false, -1, 0.0};
  }
  if (o.error < 0) {
    report_error(
        "Error: the MUMPS factorisation failed on rank %d: INFOG(1)=%d, INFOG(2)=%d (%s)\n",
        o.failed_rank, o.error, o.detail, error_meaning(o.error, o.out_of_core));
    return {false, -1, 0.0};
  }
  report_error(
      "\nError: the MUMPS factorisation found a null pivot at equation %d: the structure is not "
      "supported or is a mechanism\n",
      o.null_pivot);
  return {false, o.null_pivot, 0.0};
}

}  // namespace

void choose_mumps(DirectFactor& f) {
  // Comes first because the rank and thread counts printed below depend on the ranks being up.
  ensure_ranks();
  f.method = FactorMethod::mumps;
  const int threads = rank_threads(std::max(N_THREADS, 1));
  std::printf("Solver: MUMPS (distributed multifrontal LDL^T), %d rank(s) x %d thread(s)\n",
              rank_count(), threads);
  std::printf("BLAS: %s\n", loaded_blas(threads).c_str());
}

LdlResult factor_mumps(DirectFactor& f, const std::vector<double>& A, const CompressedRows& rows,
                       double pivot_tolerance, const AnalysisProgress* progress) {
  report_progress(progress, "MUMPS factorisation", 0.0);
  // Cancelling is possible only here; progress is not asked again once the factorisation has
  // begun.
  if (cancel_requested(progress)) return {false, -1, 0.0, true};
  const int n = f.rows();
  f.negative_pivots = 0;
  if (n == 0) return {true, -1, 0.0};
  const WallClock clock;
  std::printf("  MUMPS LDL^T K_sparse\n");
  std::vector<int> order;
  // The id and the ordering are made while f holds no factor. A later factorisation with the same
  // f, such as one after a moved shift, keeps the id and passes an empty order.
  if (f.mumps == nullptr) {
    f.mumps_id = ++next_factor_id;
    order = nested_dissection_order(rows, n);
  }
  RankCommand c;
  c.op = RankOp::factor;
  c.factor = f.mumps_id;
  c.assembly = f.assembly.kind;
  // General symmetric: MUMPS detects null pivots and counts the inertia only in this mode.
  c.symmetry = 2;
  c.rows = n;
  c.threads = std::max(N_THREADS, 1);
  c.sigma = f.assembly.sigma;
  c.pivot_tolerance = pivot_tolerance;
  c.memory_mb = MEMORY_SIZE;
  const RankEntries from_rows = [&](const RankCommand&, DistributedEntries& mine) {
    return host_entries(A, rows, n, mine);
  };
  // The command goes out before rank 0 starts its own part, as in solve_mumps. For assembly kind 0
  // the entries come from A; for other kinds f.assembly.entries supplies them and A is not read
  // here.
  send_command(c);
  const MumpsOutcome o =
      factorise_on_ranks(f.mumps, c, c.assembly == 0 ? from_rows : f.assembly.entries, order);
  f.mumps_outcome = o;
  // Printed before the success test, so a factorisation that failed for lack of memory can still
  // show its estimates.
  if (o.factor_entries > 0) print_estimate(o);
  if (!o.ok) return report_failure(o);
  f.negative_pivots = o.negative_pivots;
  if (o.negative_pivots > 0) report_warning("Warning   %d negative pivots\n", o.negative_pivots);
  std::printf("   MUMPS LDL^T K_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  return {true, -1, 0.0};
}

bool solve_mumps(DirectFactor& f, double* X, const double* B, int q) {
  const int n = f.rows();
  if (n == 0 || q <= 0) return true;
  // Tested before the copy and the command, so without a factor X stays untouched and the ranks
  // are sent nothing.
  if (f.mumps == nullptr) return false;
  // mumps_solve works in place, so X first receives the right-hand sides. The cast keeps n times q
  // from overflowing an int: 3,000,000 equations by 1,000 columns are 3e9 values.
  std::copy(B, B + static_cast<size_t>(n) * q, X);
  RankCommand c;
  c.op = RankOp::solve;
  c.factor = f.mumps_id;
  c.columns = q;
  c.threads = std::max(N_THREADS, 1);
  send_command(c);
  return mumps_solve(*f.mumps, X, q, rank_threads(c.threads));
}

}  // namespace quarzel
