#include "solver/mass_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "solver/vector_kernels.h"

namespace quarzel {

namespace {

long long block_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[b + 1] - blocks.start_pos[b];
}

// Positions of blocks b and b + 1 (two consecutive blocks are in memory while factorising).
long long pair_size(const SkylineBlocks& blocks, int b) {
  return blocks.start_pos[std::min(b + 2, blocks.count)] - blocks.start_pos[b];
}

long long largest_block(const SkylineBlocks& blocks) {
  long long n = 0;
  for (int b = 0; b < blocks.count; b++) n = std::max(n, block_size(blocks, b));
  return n;
}

// A block-sized buffer in `work`, grown as needed; the caller keeps it between calls because the
// products run twice per Lanczos step, and a fresh block-sized allocation each time costs more
// (zeroing, page faults) than reading the block file. Every value used is read from a file first.
double* block_buffer(const SkylineBlocks& blocks, std::vector<double>& work) {
  const size_t n = static_cast<size_t>(largest_block(blocks));
  if (work.size() < n) work.resize(n);
  return work.data();
}

bool write_block(const SkylineBlocks& blocks, int b, const double* values) {
  const std::string name = wtemp_file_name(b);
  const long long n = block_size(blocks, b);
  std::printf("    %s, n=%lld,", name.c_str(), n);
  FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) {
    std::printf("\nError: cannot create the mass factor file %s\n", name.c_str());
    return false;
  }
  const size_t written = std::fwrite(values, sizeof(double), static_cast<size_t>(n), f);
  const bool closed = std::fclose(f) == 0;
  if (written != static_cast<size_t>(n) || !closed) {
    std::printf("\nError: cannot write the mass factor file %s (disk full?)\n", name.c_str());
    return false;
  }
  return true;
}

bool read_block(const SkylineBlocks& blocks, int b, double* values) {
  const std::string name = wtemp_file_name(b);
  const long long n = block_size(blocks, b);
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    std::printf("Error: cannot open the mass factor file %s\n", name.c_str());
    return false;
  }
  const size_t got = std::fread(values, sizeof(double), static_cast<size_t>(n), f);
  std::fclose(f);
  if (got != static_cast<size_t>(n)) {
    std::printf("Error: the mass factor file %s holds %zu of %lld values\n", name.c_str(), got, n);
    return false;
  }
  return true;
}

// Row i of W from row i of M and the rows above it in `buf` (first value at skyline position
// `base`): W(i,c) = (M(i,c) - sum_m W(i,m) W(c,m)) / W(c,c), each sum a dot product of two
// contiguous row segments. Returns sum_m W(i,m)^2 over m < i; the diagonal is left to the caller.
double factor_row(int i, const std::vector<double>& M, const CompressedRows& rows,
                  const SkylineProfile& sky, double* buf, long long base) {
  const int h = sky.height[i];
  const int first = i - h + 1;
  double* row = buf + (sky.ptr[i] - base);
  for (int k = rows.row_start[i]; k < rows.row_start[i] + rows.row_len[i]; k++) {
    const int c = rows.cols[k];
    if (c >= i) break;
    if (c >= first) row[c - first] = M[k];
  }
  for (int j = 0; j < h - 1; j++) {
    const int c = first + j;
    const int first_c = c - sky.height[c] + 1;
    const int lo = std::max(first, first_c);
    const double* row_c = buf + (sky.ptr[c] - base);
    row[j] -= dot_partial_sums(row + (lo - first), row_c + (lo - first_c), c - lo);
    row[j] /= row_c[sky.height[c] - 1];
  }
  return dot_partial_sums(row, row, h - 1);
}

}  // namespace

std::string wtemp_file_name(int b) {
  char name[64];
  std::snprintf(name, sizeof name, "log/Wtemp_%d.txt", b);
  return name;
}

bool my_WWsky_HD_Msky(const std::vector<double>& M, const CompressedRows& rows,
                      const SkylineProfile& sky, const SkylineBlocks& blocks) {
  const std::clock_t t0 = std::clock();
  const int n = sky.rows;
  std::printf("my_WWsky_HD_Msky\n");
  std::printf("  WW M_sparse\n");
  std::printf("    Ws_num=%lld\n", sky.Ls_num);
  long long largest_pair = 0;
  for (int b = 0; b < blocks.count; b++) largest_pair = std::max(largest_pair, pair_size(blocks, b));
  std::vector<double> buf(static_cast<size_t>(largest_pair), 0.0);
  std::vector<double> check(n, 0.0);

  bool positive = true;
  int b = 0;
  long long base = 0;
  for (int i = 0; i < n; i++) {
    if (b + 1 < blocks.count && i == blocks.start_row[b + 1] + blocks.band) {
      // No later row reaches back into block b: write it and slide block b + 1 to the front.
      if (!write_block(blocks, b, buf.data())) return false;
      const long long kept = sky.ptr[i] - blocks.start_pos[b + 1];
      std::printf(" n2=%lld,", kept);
      std::memmove(buf.data(), buf.data() + (blocks.start_pos[b + 1] - base), kept * sizeof(double));
      b++;
      base = blocks.start_pos[b];
      std::fill(buf.begin() + kept, buf.begin() + pair_size(blocks, b), 0.0);
      std::printf(" n=%lld\n", pair_size(blocks, b));
    }
    const double s = factor_row(i, M, rows, sky, buf.data(), base);
    const int h = sky.height[i];
    double* row = buf.data() + (sky.ptr[i] - base);
    const double diagonal = rows.diag_pos[i] >= 0 ? M[rows.diag_pos[i]] : 0.0;
    const double d = diagonal - s;
    if (!(d > 0)) {
      std::printf("[M] is not positive define at %dth row\n", i);
      std::printf("  W[%d][%d]^2: %.3e = sqrt( %.3e - %.3e )\n", i, i, d, diagonal, s);
      positive = false;
    }
    row[h - 1] = std::sqrt(std::fabs(d));
    check[i] = dot_partial_sums(row, row, h);
    if (i > 0) std::printf("  %d/%d: Mii=%.3e\r", i, n, check[i]);
  }
  std::printf("\n");
  if (!write_block(blocks, b, buf.data())) return false;
  if (b + 1 < blocks.count &&
      !write_block(blocks, b + 1, buf.data() + (blocks.start_pos[b + 1] - base)))
    return false;
  std::printf("\n");
  std::printf("   WW M_sparse complete\n");
  std::printf("   %lf[s]\n", static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
  for (int i = 0; i < n; i++) {
    const double diagonal = rows.diag_pos[i] >= 0 ? M[rows.diag_pos[i]] : 0.0;
    if (std::fabs(diagonal - check[i]) >= 1e-6) {
      std::printf("[M] is not positive define at %dth row\n", i);
      positive = false;
    }
  }
  return positive;
}

bool W_mult(double* y, const double* x, const SkylineProfile& sky, const SkylineBlocks& blocks,
            std::vector<double>& work) {
  double* buf = block_buffer(blocks, work);
  for (int k = 0; k < blocks.count; k++) {
    if (!read_block(blocks, k, buf)) return false;
    for (int i = blocks.start_row[k]; i < blocks.start_row[k + 1]; i++) {
      const int h = sky.height[i];
      const double* row = buf + (sky.ptr[i] - blocks.start_pos[k]);
      y[i] = dot_partial_sums(row, x + (i - h + 1), h);
    }
  }
  return true;
}

bool Wt_mult_add(double* y, const double* x, const SkylineProfile& sky,
                 const SkylineBlocks& blocks, std::vector<double>& work) {
  double* buf = block_buffer(blocks, work);
  for (int k = 0; k < blocks.count; k++) {
    if (!read_block(blocks, k, buf)) return false;
    for (int i = blocks.start_row[k]; i < blocks.start_row[k + 1]; i++) {
      const int h = sky.height[i];
      const double* row = buf + (sky.ptr[i] - blocks.start_pos[k]);
      axpy_minus(y + (i - h + 1), -x[i], row, h);
    }
  }
  return true;
}

bool Wt_solve(double* x, const double* y, const SkylineProfile& sky, const SkylineBlocks& blocks,
              std::vector<double>& work) {
  const int n = sky.rows;
  std::copy(y, y + n, x);
  double* buf = block_buffer(blocks, work);
  // Backward by rows from the bottom: once x(i) is final, its column of W^T is row i of W,
  // subtracted from the unknowns above it; so one block at a time suffices.
  for (int k = blocks.count - 1; k >= 0; k--) {
    if (!read_block(blocks, k, buf)) return false;
    for (int i = blocks.start_row[k + 1] - 1; i >= blocks.start_row[k]; i--) {
      const int h = sky.height[i];
      const double* row = buf + (sky.ptr[i] - blocks.start_pos[k]);
      x[i] /= row[h - 1];
      axpy_minus(x + (i - h + 1), x[i], row, h - 1);
    }
  }
  return true;
}

}  // namespace quarzel
