#include "solver/factor_blocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The factor files hold the doubles exactly as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "factor files are little-endian");

namespace quarzel {

long long block_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[b + 1] - blocks.start_pos[b];
}

long long pair_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[std::min(b + 2, blocks.count)] - blocks.start_pos[b];
}

double* block_buffer(const SkylineBlocks& blocks, std::vector<double>& work) {
  long long largest = 0;
  for (int k = 0; k < blocks.count; k++) largest = std::max(largest, block_size(blocks, k));
  if (work.size() < static_cast<size_t>(largest)) work.resize(static_cast<size_t>(largest));
  return work.data();
}

bool write_block(const FactorFiles& files, const SkylineBlocks& blocks, int b, const double* values) {
  const std::string name = files.file_name(b);
  const long long n = block_size(blocks, b);
  std::printf("    %s, n=%lld,", name.c_str(), n);
  FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) {
    std::printf("\nError: cannot create the %s %s\n", files.noun, name.c_str());
    return false;
  }
  const size_t written = std::fwrite(values, sizeof(double), static_cast<size_t>(n), f);
  const bool closed = std::fclose(f) == 0;
  if (written != static_cast<size_t>(n) || !closed) {
    std::printf("\nError: cannot write the %s %s (disk full?)\n", files.noun, name.c_str());
    return false;
  }
  return true;
}

bool read_block(const FactorFiles& files, const SkylineBlocks& blocks, int b, double* values) {
  const std::string name = files.file_name(b);
  const long long n = block_size(blocks, b);
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    std::printf("Error: cannot open the %s %s\n", files.noun, name.c_str());
    return false;
  }
  const size_t got = std::fread(values, sizeof(double), static_cast<size_t>(n), f);
  std::fclose(f);
  if (got != static_cast<size_t>(n)) {
    std::printf("Error: the %s %s holds %zu of %lld values\n", files.noun, name.c_str(), got, n);
    return false;
  }
  return true;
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
