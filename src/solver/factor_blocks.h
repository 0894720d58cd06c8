// The block files of an out-of-core factor (L of K - sigma M, W of M): writing and reading a
// block, the two-block window in which a factorisation computes its rows, and the passes of the
// products and solutions over the rows one block at a time.
#pragma once

#include <string>
#include <vector>

#include "solver/skyline.h"

namespace quarzel {

// The files of one factor: the name of block b's file and the noun its error messages use.
struct FactorFiles {
  std::string (*file_name)(int b);
  const char* noun;
};

// Positions of block b.
long long block_size(const SkylineBlocks& blocks, int b);

// Positions of blocks b and b + 1 (of b alone when it is the last).
long long pair_size(const SkylineBlocks& blocks, int b);

// A buffer in `work` for the largest block, grown as needed and kept by the caller between
// calls: a fresh block-sized allocation per call costs more (zeroing, page faults) than reading
// the block file. Every value used is read from a file first, so nothing is zeroed.
double* block_buffer(const SkylineBlocks& blocks, std::vector<double>& work);

// Writes block b from `values` (raw doubles as they lie in memory), printing "    %s, n=%d,".
bool write_block(const FactorFiles& files, const SkylineBlocks& blocks, int b, const double* values);

// Reads block b into `values`; false with a message when the file is missing or short.
bool read_block(const FactorFiles& files, const SkylineBlocks& blocks, int b, double* values);

// Blocks b and b + 1 of a factor being computed, zero where no row is stored yet; the first
// value is skyline position `base`.
struct FactorWindow {
  std::vector<double> buf;
  int b = 0;
  long long base = 0;
  double* row(const SkylineProfile& sky, int i) { return buf.data() + (sky.ptr[i] - base); }
};

// A zeroed window over blocks 0 and 1, sized for the largest pair.
void open_window(FactorWindow& w, const SkylineBlocks& blocks);

// The row at which no later row reaches back into the window's first block any more; -1 when
// the window holds the last block.
int window_switch_row(const FactorWindow& w, const SkylineBlocks& blocks);

// At the switch row i: writes the first block, moves the finished rows of the second to the
// front ("n2") and zeroes the rest of the new pair, printing " n2=%d," and " n=%d\n". False
// when the block file cannot be written.
bool advance_window(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                    const SkylineProfile& sky, int i);

// Writes the blocks still in the window, each to its own file.
bool write_window(const FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks);

// row_op(i, row) for every row from the first to the last, `row` pointing at its first stored
// coefficient in `buf`, into which each block's file is read before its rows.
template <class RowOp>
bool forward_rows(const FactorFiles& files, const SkylineBlocks& blocks, const SkylineProfile& sky,
                  double* buf, RowOp row_op) {
  for (int k = 0; k < blocks.count; k++) {
    if (!read_block(files, blocks, k, buf)) return false;
    for (int i = blocks.start_row[k]; i < blocks.start_row[k + 1]; i++)
      row_op(i, buf + (sky.ptr[i] - blocks.start_pos[k]));
  }
  return true;
}

// The same from the last row to the first; the last block's file is not read again when
// `last_loaded` says `buf` still holds it.
template <class RowOp>
bool backward_rows(const FactorFiles& files, const SkylineBlocks& blocks, const SkylineProfile& sky,
                   double* buf, bool last_loaded, RowOp row_op) {
  for (int k = blocks.count - 1; k >= 0; k--) {
    if (!(last_loaded && k == blocks.count - 1) && !read_block(files, blocks, k, buf)) return false;
    for (int i = blocks.start_row[k + 1] - 1; i >= blocks.start_row[k]; i--)
      row_op(i, buf + (sky.ptr[i] - blocks.start_pos[k]));
  }
  return true;
}

}  // namespace quarzel
