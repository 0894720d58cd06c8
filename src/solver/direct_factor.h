// The factor of the stiffness (or of the shifted stiffness K - sigma M) and of the mass by the
// direct solver the SOLVER setting and the model choose: the out-of-core skyline factorisation
// in the current node numbering, the in-core sparse supernodal Cholesky with its own
// fill-reducing ordering, or MUMPS's multifrontal LDL^T distributed over the ranks of the run
// (in core or out of core). All give the same solutions up to rounding.
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/mumps_factor.h"
#include "solver/rank_service.h"
#include "solver/skyline.h"
#include "solver/sparse_cholesky.h"

namespace quarzel {

enum class FactorMethod { skyline, sparse, mumps };

struct DirectFactor {
  FactorMethod method = FactorMethod::skyline;
  SkylineProfile sky;  // always built: the printed figures and the choice need it
  SkylineBlocks blocks;
  std::vector<double> D;    // pivots of the skyline factor
  int negative_pivots = 0;  // of the last factorisation, either solver: the Sturm count
  SparseCholeskyPtr sparse;
  SparseEstimate estimate;  // of the sparse factor, when it was analysed
  MumpsFactorPtr mumps;
  int mumps_id = 0;
  // How the ranks make the matrix MUMPS factorises: from rank 0's compressed rows unless the
  // driver names the element assembly of its matrix.
  RankAssembly assembly;
  MumpsOutcome mumps_outcome;  // of the last MUMPS factorisation
  int rows() const { return sky.rows; }
};

// Operations of the skyline LDL^T of a profile: one multiplication and one addition per term of
// every inner product, plus the scaling of each row by D.
double skyline_flops(const SkylineProfile& sky);

// What a run asks of its factor: `factors` factors of the pattern held at once (two for the
// Lanczos method, which also factorises the mass) and about `solves` solutions with each.
struct FactorUse {
  int factors = 1;
  int solves = 1;
};

// Solutions an eigen run makes with one factor: 100 Lanczos steps, each with the passes over W
// that the skyline form adds, or ten-odd subspace iterations of 16 vectors.
constexpr int EIGEN_SOLVES = 200;

// What a factor costs: its factorisation's operations and its stored values (each solution
// passes over them twice).
struct FactorCost {
  double flops = 0;
  double entries = 0;
};

// Estimated seconds of the factorisation and the solutions of `use` by the given solver on
// `threads` threads.
double estimated_seconds(FactorMethod method, const FactorCost& cost, const FactorUse& use,
                         int threads);

// AUTO analyses the sparse factor of n equations only when the skyline solver's estimate is
// several times what the analysis takes.
bool sparse_analysis_worthwhile(double skyline_seconds, int n);

// Picks the solver for the first n compressed rows by SOLVER, once f.sky and f.blocks are set:
// "SPARSE" the sparse solver, "MUMPS" the distributed one, "AUTO" MUMPS on several ranks and on
// one the in-process solver the estimates show faster for `use` on N_THREADS threads (the
// skyline without analysis when it is clearly fast), anything else the skyline. use.factors
// sparse factors of the pattern must fit MEMORY_SIZE, or the skyline solver is used. Prints the
// estimates, the choice and the BLAS the sparse solver or MUMPS runs on.
void choose_factor_method(DirectFactor& f, const CompressedRows& rows, int n, const FactorUse& use);

// Factorises A (values of the compressed rows, n = f.rows()) with the chosen solver. A pivot that
// is zero, not finite or |d| <= pivot_tolerance |A(i,i)| stops it; bad_row is then that equation.
// progress follows the skyline factorisation block by block (the sparse one is asked before it
// starts) and may stop it: the result is then cancelled.
LdlResult factor_direct(DirectFactor& f, const std::vector<double>& A, const CompressedRows& rows,
                        double pivot_tolerance, const AnalysisProgress* progress = nullptr);

// x = A^-1 b with the factor; x and b may not overlap. Not for several threads at once.
bool solve_direct(DirectFactor& f, double* x, const double* b);

// X = A^-1 B for q columns (column-major, f.rows() each): the skyline solutions run in parallel
// over the columns, the sparse one solves all columns at once with the threaded BLAS.
bool solve_direct_columns(DirectFactor& f, double* X, const double* B, int q);

// M = W W^T by the solver of the stiffness factor k: the skyline W in k's profile and blocks
// (written to the W files), or the sparse W = P^T L_M in k's ordering, held by k.sparse.
struct MassFactor {
  FactorMethod method = FactorMethod::skyline;
};

// Factorises the mass values M; false (with the message) when M is not positive definite or a
// factor file cannot be written, or (without a message) when progress asks to stop.
bool factor_mass(MassFactor& w, const std::vector<double>& M, const CompressedRows& rows,
                 DirectFactor& k, const AnalysisProgress* progress = nullptr);

// Solves W^T x = y. The skyline solutions may run on several threads at once, the sparse ones
// may not.
bool mass_Wt_solve(const MassFactor& w, DirectFactor& k, double* x, const double* y);

// Frees a sparse mass factor once it is no longer needed (the skyline one lives in its files).
void release_mass(const MassFactor& w, DirectFactor& k);

}  // namespace quarzel
