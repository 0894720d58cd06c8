/*
 * Moves a factor between memory and its block files. Going out, a window holds two neighbouring
 * blocks while their rows are computed: finished values go to the first block's stream,
 * advance_window saves that block and slides the second to the front, and write_window saves what
 * is left. A writer thread may feed the stream; it shares the window's values, position and stream
 * with the factorisation, so stop_writer has to come before either of those two calls. Coming
 * back, load_block maps or reads a block.
 */
#include "solver/factor_blocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/loop_threads.h"
#include "model/report.h"

// The factor files hold the doubles exactly as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "factor files are little-endian");

namespace quarzel {

long long block_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[b + 1] - blocks.start_pos[b];
}

// start_pos has one entry past the last block, so the clamp reduces the last pair to one block:
// with count = 3 and b = 2 the end index is min(4, 3) = 3.
long long pair_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[std::min(b + 2, blocks.count)] - blocks.start_pos[b];
}

BlockStream::~BlockStream() {
  if (file == nullptr) return;
  std::fclose(file);
  std::remove(temporary.c_str());
}

// b is recorded even when creation fails, so stream_first_block does not try again for the same
// block; appends then do nothing and close_block_stream reports the failure.
bool open_block_stream(const FactorFiles& files, int b, BlockStream& stream) {
  stream.b = b;
  stream.written = 0;
  // Written under a temporary name and renamed into place, so that a solution that still has
  // the old block mapped (another analysis in the same folder) keeps a whole file, never a cut one.
  stream.temporary = files.file_name(b) + ".new";
  stream.file = std::fopen(stream.temporary.c_str(), "wb");
  stream.failed = stream.file == nullptr;
  return !stream.failed;
}

// `written` is the resume point: with 600 values written, upto = 1000 writes 400 from values +
// 600, and a repeated or smaller upto writes nothing. `values` must therefore point at the block's
// first value in each call.
void append_to_stream(BlockStream& stream, const double* values, long long upto) {
  if (stream.file == nullptr || stream.failed || upto <= stream.written) return;
  const size_t n = static_cast<size_t>(upto - stream.written);
  stream.failed = std::fwrite(values + stream.written, sizeof(double), n, stream.file) != n;
  stream.written = upto;
}

bool close_block_stream(const FactorFiles& files, const SkylineBlocks& blocks, BlockStream& stream,
                        const double* values) {
  const std::string name = files.file_name(stream.b);
  const std::string& temporary = stream.temporary;
  const long long n = block_size(blocks, stream.b);
  std::printf("    %s, n=%lld,", name.c_str(), n);
  if (stream.file == nullptr) {
    report_error("\nError: cannot create the %s %s\n", files.noun, name.c_str());
    return false;
  }
  // An empty block (every DOF supported) has no values to pass: fwrite may not see a null pointer.
  if (n > 0) append_to_stream(stream, values, n);
  // Buffered data may reach the disk only here, so a full disk can first show in fclose. The
  // stream is gone even if it fails, hence the null that keeps the destructor from closing it
  // twice.
  const bool closed = std::fclose(stream.file) == 0;
  stream.file = nullptr;
  if (stream.failed || !closed) {
    report_error("\nError: cannot write the %s %s (disk full?)\n", files.noun, name.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), name.c_str()) != 0) {
    report_error("\nError: cannot write the %s %s\n", files.noun, name.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool write_block(const FactorFiles& files, const SkylineBlocks& blocks, int b,
                 const double* values) {
  BlockStream stream;
  open_block_stream(files, b, stream);
  return close_block_stream(files, blocks, stream, values);
}

namespace {

// n doubles from the open file into values; false when the file ends or fails first.
bool read_values(int fd, double* values, long long n) {
  char* at = reinterpret_cast<char*>(values);
  size_t left = static_cast<size_t>(n) * sizeof(double);
  while (left > 0) {
    // read may deliver fewer bytes than asked for, so the loop goes on from where it stopped.
    const ssize_t got = read(fd, at, left);
    if (got <= 0) return false;
    at += got;
    left -= static_cast<size_t>(got);
  }
  return true;
}

long long largest_block(const SkylineBlocks& blocks) {
  long long n = 0;
  for (int k = 0; k < blocks.count; k++) n = std::max(n, block_size(blocks, k));
  return n;
}

}  // namespace

const double* load_block(const FactorFiles& files, const SkylineBlocks& blocks, int b,
                         BlockSource& source) {
  release_block(source);
  const std::string name = files.file_name(b);
  const long long n = block_size(blocks, b);
  const int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    report_error("Error: cannot open the %s %s\n", files.noun, name.c_str());
    return nullptr;
  }
  struct stat st;
  const long long held = fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) / 8 : 0;
  // A mapped file shorter than its block would fault on the first page past its end.
  if (held < n) {
    close(fd);
    report_error("Error: the %s %s holds %lld of %lld values\n", files.noun, name.c_str(), held, n);
    return nullptr;
  }
  const double* data = nullptr;
  // mmap rejects a length of zero, so an empty single block takes the buffer path: nothing is
  // read, but the pointer is non-null and does not look like a failure.
  if (blocks.count > 1 || n == 0) {
    // Allocated once and reused, so a source has to stay with the same set of blocks.
    if (!source.buf) source.buf.reset(new double[std::max(largest_block(blocks), 1LL)]);
    if (read_values(fd, source.buf.get(), n)) data = source.buf.get();
  } else {
    const size_t bytes = static_cast<size_t>(n) * sizeof(double);
    void* address = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address != MAP_FAILED) {
      source.mapped = address;
      source.mapped_bytes = bytes;
      data = static_cast<const double*>(address);
    }
  }
  // A mapping stays valid after its descriptor is closed.
  close(fd);
  if (data == nullptr) report_error("Error: cannot read the %s %s\n", files.noun, name.c_str());
  return data;
}

void release_block(BlockSource& source) {
  if (source.mapped != nullptr) munmap(source.mapped, source.mapped_bytes);
  source.mapped = nullptr;
  source.mapped_bytes = 0;
}

void open_window(FactorWindow& w, const SkylineBlocks& blocks, int threads) {
  long long largest_pair = 0;
  for (int b = 0; b < blocks.count; b++)
    largest_pair = std::max(largest_pair, pair_size(blocks, b));
  // Zeroed on the threads: the kernel's first touch of a large factor is no serial pass either.
  w.size = static_cast<size_t>(largest_pair);
  w.buf.reset(new double[std::max<size_t>(w.size, 1)]);
  parallel_chunks(largest_pair, 1 << 16, threads, [&](long long lo, long long hi) {
    std::fill(w.buf.get() + lo, w.buf.get() + hi, 0.0);
  });
  w.b = 0;
  w.base = 0;
}

// Final positions may already lie in the second block. With base = 400, the next block at 1000 and
// end_pos = 1300, the clamp leaves 600 values to have been written.
void stream_first_block(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                        long long end_pos) {
  if (w.stream.b != w.b) open_block_stream(files, w.b, w.stream);
  append_to_stream(w.stream, w.data(), std::min(end_pos, blocks.start_pos[w.b + 1]) - w.base);
}

BlockWriter::~BlockWriter() {
  {
    const std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  wake.notify_one();
  if (thread.joinable()) thread.join();
}

namespace {

// The writer thread: appends up to the latest final position until told to stop, then the rest
// that was final by then.
void write_in_background(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks) {
  BlockWriter& bw = w.writer;
  std::unique_lock<std::mutex> hold(bw.lock);
  for (long long done = -1;;) {
    bw.wake.wait(hold, [&] { return bw.stop || bw.final_pos != done; });
    // Position and stop flag are read under one lock, then the file is written without it, so the
    // factorisation can post a new position without waiting for the disk. Positions posted
    // meanwhile merge: after 500, 700 and 900 one append goes up to 900.
    const long long upto = bw.final_pos;
    const bool last = bw.stop;
    hold.unlock();
    stream_first_block(w, files, blocks, upto);
    done = upto;
    if (last) return;
    hold.lock();
  }
}

}  // namespace

void stream_in_background(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                          long long end_pos) {
  BlockWriter& bw = w.writer;
  if (!bw.thread.joinable()) {
    bw.stop = false;
    bw.final_pos = end_pos;
    // `files` is copied into the thread, but the window and `blocks` are references and must
    // outlive it.
    bw.thread = std::thread(write_in_background, std::ref(w), files, std::cref(blocks));
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(bw.lock);
    bw.final_pos = end_pos;
  }
  bw.wake.notify_one();
}

void stop_writer(FactorWindow& w) {
  BlockWriter& bw = w.writer;
  if (!bw.thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(bw.lock);
    bw.stop = true;
  }
  bw.wake.notify_one();
  bw.thread.join();
}

// A row reaches back at most `band` columns: if the next block starts at row 100 and band is 20,
// row 120 reaches column 100 at the furthest.
int window_switch_row(const FactorWindow& w, const SkylineBlocks& blocks) {
  return w.b + 1 < blocks.count ? blocks.start_row[w.b + 1] + blocks.band : -1;
}

namespace {

// The window's first block into its file, from the stream when one was begun.
bool write_first_block(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks) {
  // A stream that could not be created also carries this block's number, so its error surfaces in
  // the close below.
  if (w.stream.b != w.b) return write_block(files, blocks, w.b, w.data());
  return close_block_stream(files, blocks, w.stream, w.data());
}

}  // namespace

bool advance_window(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                    const SkylineProfile& sky, int i) {
  if (!write_first_block(w, files, blocks)) return false;
  // Values of the second block's rows before i. With base = 400, that block at 1000 and sky.ptr[i]
  // = 1300, 300 values move from offset 600 to 0. The ranges overlap when more than 600 are kept,
  // hence memmove. The old values behind them must be zeroed, since rows not yet stored are
  // expected to be zero.
  const long long kept = sky.ptr[i] - blocks.start_pos[w.b + 1];
  std::printf(" n2=%lld,", kept);
  std::memmove(w.data(), w.data() + (blocks.start_pos[w.b + 1] - w.base), kept * sizeof(double));
  w.b++;
  w.base = blocks.start_pos[w.b];
  std::fill(w.data() + kept, w.data() + pair_size(blocks, w.b), 0.0);
  std::printf(" n=%lld\n", pair_size(blocks, w.b));
  return true;
}

bool write_window(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks) {
  if (!write_first_block(w, files, blocks)) return false;
  return w.b + 1 >= blocks.count ||
         write_block(files, blocks, w.b + 1, w.data() + (blocks.start_pos[w.b + 1] - w.base));
}

}  // namespace quarzel
