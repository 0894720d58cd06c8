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

// Writes block b from `values` (raw doubles as they lie in memory), printing "    %s, n=%d,".
bool write_block(const FactorFiles& files, const SkylineBlocks& blocks, int b, const double* values);

// Block b's file mapped read-only: the passes over the rows read the kernel's cached pages of the
// file directly. Copying a block into a buffer of our own costs more than the pass over it (a
// Lanczos step reads both factors, and the copying took 60% of its time), and a solve needs no
// memory of its own for the factor. data is null, with a message, when the file is missing or
// holds fewer values than the block.
struct MappedBlock {
  const double* data = nullptr;
  void* address = nullptr;
  size_t bytes = 0;
};
MappedBlock map_block(const FactorFiles& files, const SkylineBlocks& blocks, int b);
void unmap_block(MappedBlock& m);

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
// coefficient in its block's mapped file. False when a file cannot be mapped.
template <class RowOp>
bool forward_rows(const FactorFiles& files, const SkylineBlocks& blocks, const SkylineProfile& sky,
                  RowOp row_op) {
  for (int k = 0; k < blocks.count; k++) {
    MappedBlock m = map_block(files, blocks, k);
    if (m.data == nullptr) return false;
    for (int i = blocks.start_row[k]; i < blocks.start_row[k + 1]; i++)
      row_op(i, m.data + (sky.ptr[i] - blocks.start_pos[k]));
    unmap_block(m);
  }
  return true;
}

// The rows from the first to the last two at a time, for passes that update a vector by rows
// (see axpy_pair_minus): pair_op(i, row_i, row_next) for rows i and i + 1 of one block, row_op(i,
// row) for a row of a block with an odd row count.
template <class PairOp, class RowOp>
bool forward_row_pairs(const FactorFiles& files, const SkylineBlocks& blocks,
                       const SkylineProfile& sky, PairOp pair_op, RowOp row_op) {
  for (int k = 0; k < blocks.count; k++) {
    MappedBlock m = map_block(files, blocks, k);
    if (m.data == nullptr) return false;
    const auto row = [&](int i) { return m.data + (sky.ptr[i] - blocks.start_pos[k]); };
    int i = blocks.start_row[k];
    for (; i + 1 < blocks.start_row[k + 1]; i += 2) pair_op(i, row(i), row(i + 1));
    if (i < blocks.start_row[k + 1]) row_op(i, row(i));
    unmap_block(m);
  }
  return true;
}

// The same from the last row to the first: pair_op(i, row_i, row_before) for rows i and i - 1.
template <class PairOp, class RowOp>
bool backward_row_pairs(const FactorFiles& files, const SkylineBlocks& blocks,
                        const SkylineProfile& sky, PairOp pair_op, RowOp row_op) {
  for (int k = blocks.count - 1; k >= 0; k--) {
    MappedBlock m = map_block(files, blocks, k);
    if (m.data == nullptr) return false;
    const auto row = [&](int i) { return m.data + (sky.ptr[i] - blocks.start_pos[k]); };
    int i = blocks.start_row[k + 1] - 1;
    for (; i - 1 >= blocks.start_row[k]; i -= 2) pair_op(i, row(i), row(i - 1));
    if (i >= blocks.start_row[k]) row_op(i, row(i));
    unmap_block(m);
  }
  return true;
}

}  // namespace quarzel
