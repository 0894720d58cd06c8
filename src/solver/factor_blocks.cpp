#include "solver/factor_blocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The factor files hold the doubles exactly as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "factor files are little-endian");

namespace quarzel {

long long block_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[b + 1] - blocks.start_pos[b];
}

long long pair_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[std::min(b + 2, blocks.count)] - blocks.start_pos[b];
}

bool write_block(const FactorFiles& files, const SkylineBlocks& blocks, int b, const double* values) {
  const std::string name = files.file_name(b);
  const long long n = block_size(blocks, b);
  std::printf("    %s, n=%lld,", name.c_str(), n);
  // Written under a temporary name and renamed into place, so that a solution that still has
  // the old block mapped (another analysis in the same folder) keeps a whole file, never a cut one.
  const std::string temporary = name + ".new";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) {
    std::printf("\nError: cannot create the %s %s\n", files.noun, name.c_str());
    return false;
  }
  // An empty block (every DOF supported) has no values to pass: fwrite may not see a null pointer.
  const size_t written = n > 0 ? std::fwrite(values, sizeof(double), static_cast<size_t>(n), f) : 0;
  const bool closed = std::fclose(f) == 0;
  if (written != static_cast<size_t>(n) || !closed) {
    std::printf("\nError: cannot write the %s %s (disk full?)\n", files.noun, name.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), name.c_str()) != 0) {
    std::printf("\nError: cannot write the %s %s\n", files.noun, name.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

namespace {

// n doubles from the open file into values; false when the file ends or fails first.
bool read_values(int fd, double* values, long long n) {
  char* at = reinterpret_cast<char*>(values);
  size_t left = static_cast<size_t>(n) * sizeof(double);
  while (left > 0) {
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
    std::printf("Error: cannot open the %s %s\n", files.noun, name.c_str());
    return nullptr;
  }
  struct stat st;
  const long long held = fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) / 8 : 0;
  // A mapped file shorter than its block would fault on the first page past its end.
  if (held < n) {
    close(fd);
    std::printf("Error: the %s %s holds %lld of %lld values\n", files.noun, name.c_str(), held, n);
    return nullptr;
  }
  const double* data = nullptr;
  if (blocks.count > 1 || n == 0) {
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
  close(fd);
  if (data == nullptr) std::printf("Error: cannot read the %s %s\n", files.noun, name.c_str());
  return data;
}

void release_block(BlockSource& source) {
  if (source.mapped != nullptr) munmap(source.mapped, source.mapped_bytes);
  source.mapped = nullptr;
  source.mapped_bytes = 0;
}

void open_window(FactorWindow& w, const SkylineBlocks& blocks) {
  long long largest_pair = 0;
  for (int b = 0; b < blocks.count; b++) largest_pair = std::max(largest_pair, pair_size(blocks, b));
  w.buf.assign(static_cast<size_t>(largest_pair), 0.0);
  w.b = 0;
  w.base = 0;
}

int window_switch_row(const FactorWindow& w, const SkylineBlocks& blocks) {
  return w.b + 1 < blocks.count ? blocks.start_row[w.b + 1] + blocks.band : -1;
}

bool advance_window(FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks,
                    const SkylineProfile& sky, int i) {
  if (!write_block(files, blocks, w.b, w.buf.data())) return false;
  const long long kept = sky.ptr[i] - blocks.start_pos[w.b + 1];
  std::printf(" n2=%lld,", kept);
  std::memmove(w.buf.data(), w.buf.data() + (blocks.start_pos[w.b + 1] - w.base), kept * sizeof(double));
  w.b++;
  w.base = blocks.start_pos[w.b];
  std::fill(w.buf.begin() + kept, w.buf.begin() + pair_size(blocks, w.b), 0.0);
  std::printf(" n=%lld\n", pair_size(blocks, w.b));
  return true;
}

bool write_window(const FactorWindow& w, const FactorFiles& files, const SkylineBlocks& blocks) {
  if (!write_block(files, blocks, w.b, w.buf.data())) return false;
  return w.b + 1 >= blocks.count ||
         write_block(files, blocks, w.b + 1, w.buf.data() + (blocks.start_pos[w.b + 1] - w.base));
}

}  // namespace quarzel
