// Skyline (variable-band) profile of a symmetric matrix held in compressed rows, its division
// into blocks for the factor files in log/, and the out-of-core L D L^T factorisation and solution.
#pragma once

#include <string>
#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"

namespace quarzel {

// Row i of the lower triangle runs from column first(i) = i - height[i] + 1 to the diagonal and is
// stored at positions ptr[i] ... ptr[i] + height[i] - 1 (diagonal last). Positions are 64-bit:
// a profile of 10^6 rows and a band of a few thousand exceeds the int range.
struct SkylineProfile {
  int rows = 0;
  std::vector<int> height;
  std::vector<long long> ptr;
  long long Ls_num = 0;  // sum of the heights
  int max_height = 1;
};

// Blocks of the profile, each written to its own factor file. Block b holds rows start_row[b] ...
// start_row[b+1]-1 at positions start_pos[b] ... start_pos[b+1]-1; entry `count` holds the row
// count and Ls_num. `band` is the farthest any row reaches back (the larger of diag_num and the
// tallest height): every row reaches at most into the block before its own.
struct SkylineBlocks {
  int count = 1;
  int band = 1;
  std::vector<long long> start_pos;
  std::vector<int> start_row;
};

// Heights and start positions for the first `row_count` rows of the compressed rows.
void skyline_profile(SkylineProfile& sky, const CompressedRows& rows, int row_count);

// Cuts the profile into blocks of band + 12 rows (at most rows / band blocks, the last one takes
// the rest) when MEMORY_SIZE / div_memory_size MB cannot hold it; one block otherwise. Prints only
// the row counter; the driver prints the figures.
void divide_L_blocks(const SkylineProfile& sky, int div_memory_size, int diag_num,
                     SkylineBlocks& blocks);

// Megabytes of the factor: Ls_num * 8 / 1 000 000.
double factor_memory_mb(const SkylineProfile& sky);

// Name of the factor file of block b: "log/Ltemp_%d.txt".
std::string ltemp_file_name(int b);

// Relative pivot tolerance of the static analyses: a pivot |D(i)| <= tolerance * |K(i,i)| means
// the structure is not supported or is a mechanism. Unsupported hexahedral and tetrahedral
// meshes of 3e3 to 1e5 DOF leave rounding pivots of 4e-14 to 8e-13 |K(i,i)|; a solid cantilever
// needs L / h near 2000 (one element through) to come down to 2e-11.
constexpr double STATIC_PIVOT_TOLERANCE = 1e-11;

// Outcome of a factorisation; bad_row is the failing row (free numbering) when ok is false
// because of a pivot, -1 when a factor file could not be written.
struct LdlResult {
  bool ok = true;
  int bad_row = -1;
  double pivot = 0.0;
  bool cancelled = false;  // stopped at a check point because progress asked it to
};

// K = L D L^T in the skyline profile; writes every block to log/Ltemp_b.txt (raw little-endian
// doubles, rows from first column to diagonal) and fills D (sky.rows doubles). A pivot that is
// zero, not finite, or |D(i)| <= pivot_tolerance * |K(i,i)| stops the factorisation (pass 0 to
// reject only zero and non-finite pivots). Negative pivots print "Warning   D[%d]:%.3e\n".
LdlResult my_LDLsky_HD_Ksky(const std::vector<double>& K, const CompressedRows& rows,
                            const SkylineProfile& sky, const SkylineBlocks& blocks,
                            std::vector<double>& D, double pivot_tolerance,
                            const AnalysisProgress* progress = nullptr);

// Solves L D L^T x = b (sky.rows unknowns) from the factor files, one block at a time; x and b
// may not overlap. Keeps all its state local, so several threads may solve different right-hand
// sides at once. False when a factor file cannot be read.
bool my_LDLsky_HD_solve(double* x, const double* b, const SkylineProfile& sky,
                        const std::vector<double>& D, const SkylineBlocks& blocks);

}  // namespace quarzel
