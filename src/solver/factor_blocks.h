// The block files of an out-of-core factor (L of K - sigma M, W of M): writing and reading a
// block, the two-block window in which a factorisation computes its rows, and the passes of the
// products and solutions over the rows one block at a time.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
bool write_block(const FactorFiles& files, const SkylineBlocks& blocks, int b,
                 const double* values);

// Block b's file written in parts while the factorisation goes on, so that writing overlaps the
// computation: the values up to a position are appended as soon as they are final, and the file
// appears under its name when the block is complete. A failure is reported then.
struct BlockStream {
  FILE* file = nullptr;
  std::string temporary;
  int b = -1;
  long long written = 0;
  bool failed = false;
  BlockStream() = default;
  BlockStream(const BlockStream&) = delete;
  BlockStream& operator=(const BlockStream&) = delete;
  ~BlockStream();  // a block left unfinished (a failed or cancelled factorisation) leaves no file
};

// Creates block b's temporary file; false (kept in the stream) when it cannot be created.
bool open_block_stream(const FactorFiles& files, int b, BlockStream& stream);

// Appends values[written ... upto - 1] (positions within the block).
void append_to_stream(BlockStream& stream, const double* values, long long upto);

// Appends the rest of the block from `values`, closes and renames the file, printing and
// reporting as write_block does.
bool close_block_stream(const FactorFiles& files, const SkylineBlocks& blocks, BlockStream& stream,
                        const double* values);

// Where a pass over the rows finds each block's values. A factor in one block is mapped read-only
// and the pass reads the kernel's cached pages of the file directly: copying the whole factor into
// a buffer of our own costs more than the pass over it (a Lanczos step passes over both factors
// four times, and the copying took 60% of its time). The blocks of a cut factor (band + 12 rows
// each, a few MB) are read into one buffer that stays in cache: mapping and unmapping hundreds of
// them per solution costs more, and every unmapping stalls the other threads of the process.
struct BlockSource {
  std::unique_ptr<double[]> buf;  // as large as the largest block, for a cut factor
  void* mapped = nullptr;
  size_t mapped_bytes = 0;
};

// Block b's values, valid until the next load_block or release_block on `source`; null, with a
// message, when the file is missing or holds fewer values than the block.
const double* load_block(const FactorFiles& files, const SkylineBlocks& blocks, int b,
                         BlockSource& source);
void release_block(BlockSource& source);

// A thread of its own that appends the window's final values to the first block's file while
// the factorisation goes on: the writing (a second per GB, more when the kernel is short of free
// pages) then lags the rows as it may, instead of holding up the rows of the next slice.
struct BlockWriter {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  long long final_pos = 0;  // skyline position before which the window's values are final
  bool stop = false;
  BlockWriter() = default;
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter();  // stops and joins the thread
};

// Blocks b and b + 1 of a factor being computed, zero where no row is stored yet; the first
// value is skyline position `base`.
struct FactorWindow {
  std::unique_ptr<double[]> buf;
  size_t size = 0;
  int b = 0;
  long long base = 0;
  BlockStream stream;  // of block b, when its finished rows are written as they come
  BlockWriter writer;  // last, so that it stops before the stream and the buffer go
  double* data() { return buf.get(); }
  double* row(const SkylineProfile& sky, int i) { return buf.get() + (sky.ptr[i] - base); }
};

// A window over blocks 0 and 1, sized for the largest pair and zeroed on `threads` threads.
void open_window(FactorWindow& w, const SkylineBlocks& blocks, int threads = 1);

// Appends the first block's values before skyline position end_pos to its file (see BlockStream).
void stream_first_block(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                        long long end_pos);

// The values before skyline position end_pos are final: the writer thread appends those of the
// first block to its file, started on the first call for the block. stop_writer waits for it and
// ends it (before the window's values move or the file is closed).
void stream_in_background(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                          long long end_pos);
void stop_writer(FactorWindow& w);

// The row at which no later row reaches back into the window's first block any more; -1 when
// the window holds the last block.
int window_switch_row(const FactorWindow& w, const SkylineBlocks& blocks);

// At the switch row i: writes the first block, moves the finished rows of the second to the
// front ("n2") and zeroes the rest of the new pair, printing " n2=%d," and " n=%d\n". False
// when the block file cannot be written.
bool advance_window(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                    const SkylineProfile& sky, int i);

// Writes the blocks still in the window, each to its own file.
bool write_window(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks);

// block_op(k, data) for every block from the first to the last, `data` holding its values.
// False when a block file cannot be read.
template <class BlockOp>
bool each_block(const FactorFiles& files, const SkylineBlocks& blocks, BlockOp block_op) {
  BlockSource source;
  for (int k = 0; k < blocks.count; k++) {
    const double* data = load_block(files, blocks, k, source);
    if (data == nullptr) return false;
    block_op(k, data);
  }
  release_block(source);
  return true;
}

// row_op(i, row) for every row from the first to the last, `row` pointing at its first stored
// coefficient in its block. False when a block file cannot be read.
template <class RowOp>
bool forward_rows(const FactorFiles& files, const SkylineBlocks& blocks, const SkylineProfile& sky,
                  RowOp row_op) {
  return each_block(files, blocks, [&](int k, const double* data) {
    for (int i = blocks.start_row[k]; i < blocks.start_row[k + 1]; i++)
      row_op(i, data + (sky.ptr[i] - blocks.start_pos[k]));
  });
}

// The rows from the first to the last two at a time, for passes that update a vector by rows
// (see axpy_pair_minus): pair_op(i, row_i, row_next) for rows i and i + 1 of one block, row_op(i,
// row) for a row of a block with an odd row count.
template <class PairOp, class RowOp>
bool forward_row_pairs(const FactorFiles& files, const SkylineBlocks& blocks,
                       const SkylineProfile& sky, PairOp pair_op, RowOp row_op) {
  BlockSource source;
  for (int k = 0; k < blocks.count; k++) {
    const double* data = load_block(files, blocks, k, source);
    if (data == nullptr) return false;
    const auto row = [&](int i) { return data + (sky.ptr[i] - blocks.start_pos[k]); };
    int i = blocks.start_row[k];
    for (; i + 1 < blocks.start_row[k + 1]; i += 2) pair_op(i, row(i), row(i + 1));
    if (i < blocks.start_row[k + 1]) row_op(i, row(i));
  }
  release_block(source);
  return true;
}

// The same from the last row to the first: pair_op(i, row_i, row_before) for rows i and i - 1.
template <class PairOp, class RowOp>
bool backward_row_pairs(const FactorFiles& files, const SkylineBlocks& blocks,
                        const SkylineProfile& sky, PairOp pair_op, RowOp row_op) {
  BlockSource source;
  for (int k = blocks.count - 1; k >= 0; k--) {
    const double* data = load_block(files, blocks, k, source);
    if (data == nullptr) return false;
    const auto row = [&](int i) { return data + (sky.ptr[i] - blocks.start_pos[k]); };
    int i = blocks.start_row[k + 1] - 1;
    for (; i - 1 >= blocks.start_row[k]; i -= 2) pair_op(i, row(i), row(i - 1));
    if (i >= blocks.start_row[k]) row_op(i, row(i));
  }
  release_block(source);
  return true;
}

}  // namespace quarzel
