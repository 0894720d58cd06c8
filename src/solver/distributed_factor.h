// The MUMPS branch of the direct factor: its console lines at the choice, the factorisation over
// the ranks of the run and the solutions with it.
#pragma once

#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/direct_factor.h"

namespace quarzel {

// Takes MUMPS for f, starting MPI as a single rank in a plain process; prints the choice, the
// ranks and threads, and the BLAS.
void choose_mumps(DirectFactor& f);

// Factorises A (values of the compressed rows, f.rows() equations) with MUMPS as a symmetric
// matrix that may be indefinite (pivoting for stability, the negative pivots counted). With a
// tolerance above zero a pivot below it relative to the scaled matrix is null and fails the
// factorisation (bad_row names its equation). Prints the estimates, in or out of core, and the
// timing.
LdlResult factor_mumps(DirectFactor& f, const std::vector<double>& A, const CompressedRows& rows,
                       double pivot_tolerance, const AnalysisProgress* progress);

// X = A^-1 B for q columns (column-major, f.rows() each) with f's factor.
bool solve_mumps(DirectFactor& f, double* X, const double* B, int q);

}  // namespace quarzel
