// In-core sparse Cholesky factorisation of a symmetric matrix held in the compressed rows, with a
// fill-reducing ordering: nested dissection by METIS on the node graph, minimum degree (AMD) when
// METIS fails. CHOLMOD orders, analyses and solves; the supernodal factorisation runs on the
// loop pool (supernodal_factor.h), every BLAS call on one thread, so that any thread count gives
// the same bits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "solver/compressed_rows.h"

namespace quarzel {

struct SparseCholesky;  // CHOLMOD's workspace, symbolic analysis and numeric factor

// Frees the factor and CHOLMOD's workspace.
struct SparseCholeskyDeleter {
  void operator()(SparseCholesky* s) const;
};
using SparseCholeskyPtr = std::unique_ptr<SparseCholesky, SparseCholeskyDeleter>;

// What the symbolic analysis predicts: the ordering chosen, the entries and megabytes of the
// factor and the floating-point operations of its factorisation.
struct SparseEstimate {
  std::string ordering;
  double entries = 0;         // nonzeros of L
  double matrix_entries = 0;  // nonzeros of the lower triangle of A
  double megabytes = 0;       // storage of the supernodal factor, 8 bytes a value
  double flops = 0;
};

// The nested-dissection order of the first n compressed rows that the sparse analysis takes:
// order[k] is the row eliminated k-th. Empty when METIS fails.
std::vector<int> nested_dissection_order(const CompressedRows& rows, int n);

// Symbolic analysis of the pattern of the first n compressed rows; null (with a message) when
// the ordering or the analysis fails.
SparseCholeskyPtr sparse_analyse(const CompressedRows& rows, int n, SparseEstimate& estimate);

// Outcome of a numeric factorisation; bad_row is the failing equation (compressed-row numbering)
// when ok is false.
struct SparseFactorResult {
  bool ok = true;
  int bad_row = -1;
  double pivot = 0.0;
  double diagonal = 0.0;
  int negative_pivots = 0;
};

// A = P^T L L^T P with the values A of the compressed rows (both triangles stored, the lower one
// read). A matrix that is not positive definite (a shifted stiffness with modes below the shift)
// is factorised again as P^T L D L^T P in the same ordering, by the simplicial LDL^T, which
// needs no positive pivots. A pivot that is zero, not finite or |d| <= pivot_tolerance |A(i,i)|
// fails the factorisation; negative ones are counted.
SparseFactorResult sparse_factorise(SparseCholesky& s, const std::vector<double>& A,
                                    double pivot_tolerance);

// X = A^-1 B for q columns of n values (column-major, X and B may not overlap). Calls on one
// factor may not run at the same time: CHOLMOD's workspace is shared.
bool sparse_solve(SparseCholesky& s, double* X, const double* B, int q);

// Pivot d of every equation in the compressed-row numbering: L(j,j)^2 of LL^T, or D(j) of LDL^T.
std::vector<double> sparse_pivots(const SparseCholesky& s);

// M = W W^T with W = P^T L_M: the supernodal Cholesky factor of a positive definite matrix M
// (values of the analysed pattern) in the ordering of the analysis, kept beside the factor of A
// until sparse_release_mass. False (with a message naming the equation) when M is not positive
// definite.
bool sparse_mass_factor(SparseCholesky& s, const std::vector<double>& M);

// Solves W^T x = y, that is x = P^T L_M^-T y, with the mass factor; x and y may not overlap.
// Calls on one factor may not run at the same time.
bool sparse_mass_Wt_solve(SparseCholesky& s, double* x, const double* y);

// Frees the mass factor (its memory is that of a second factor).
void sparse_release_mass(SparseCholesky& s);

// The BLAS library the process calls: its file and, for OpenBLAS, its configuration and the
// threads a call runs on, `threads` for OpenBLAS's OpenMP build (whose calls take the calling
// thread's OpenMP team) and one for any other build, which is set to one thread: its threads of
// its own would spin against the OpenMP teams.
std::string loaded_blas(int threads);

}  // namespace quarzel
