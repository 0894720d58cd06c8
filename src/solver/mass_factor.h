// Out-of-core Cholesky factorisation M = W W^T of the reduced mass matrix in the skyline profile
// and blocks of the stiffness factor, and the products with W read back from log/Wtemp_b.txt.
#pragma once

#include <string>
#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/skyline.h"

namespace quarzel {

// Name of the mass factor file of block b: "log/Wtemp_%d.txt".
std::string wtemp_file_name(int b);

// W lower triangular with W W^T = M (row i from first(i) to its diagonal, the diagonal stored);
// writes every block to its file. A row whose remaining diagonal d = M(i,i) - sum W(i,m)^2 is
// not positive is reported and continued with sqrt(|d|); so is, at the end, every row whose squared
// W entries do not sum to M(i,i) within 1e-6 |M(i,i)|. The result is then false, and also when a
// file cannot be written. progress gets "mass factorisation" with the fraction of rows every 256
// rows and is asked there whether to stop (false, without a message).
bool my_WWsky_HD_Msky(const std::vector<double>& M, const CompressedRows& rows,
                      const SkylineProfile& sky, const SkylineBlocks& blocks,
                      const AnalysisProgress* progress = nullptr);

// The products below read the block files one block at a time; they keep no state, so several
// threads may run them at once.

// y = W x. False when a factor file cannot be read.
bool W_mult(double* y, const double* x, const SkylineProfile& sky, const SkylineBlocks& blocks);

// y(j) += W(i,j) x(i) over every stored (i, j), that is y += W^T x; the caller zeroes y first.
bool Wt_mult_add(double* y, const double* x, const SkylineProfile& sky,
                 const SkylineBlocks& blocks);

// Solves W^T x = y; x and y may not overlap.
bool Wt_solve(double* x, const double* y, const SkylineProfile& sky, const SkylineBlocks& blocks);

}  // namespace quarzel
