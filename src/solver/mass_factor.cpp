#include "solver/mass_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/loop_threads.h"
#include "model/report.h"
#include "model/settings.h"
#include "solver/factor_blocks.h"
#include "solver/vector_kernels.h"
#include "solver/wall_clock.h"

namespace quarzel {

namespace {

const FactorFiles W_FILES{wtemp_file_name, "mass factor file"};

// Largest relative difference between M(i,i) and the sum of the squares of row i of W that
// rounding explains: the check must hold in any units, so it is relative to the diagonal.
constexpr double MASS_CHECK_TOLERANCE = 1e-6;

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
                      const SkylineProfile& sky, const SkylineBlocks& blocks,
                      const AnalysisProgress* progress) {
  const WallClock clock;
  const int n = sky.rows;
  std::printf("my_WWsky_HD_Msky\n");
  std::printf("  WW M_sparse\n");
  std::printf("    Ws_num=%lld\n", sky.Ls_num);
  FactorWindow window;
  open_window(window, blocks);
  std::vector<double> check(n, 0.0);

  bool positive = true;
  for (int i = 0; i < n; i++) {
    if (progress && i % 256 == 0) {
      report_progress(progress, "mass factorisation", static_cast<double>(i) / n);
      if (cancel_requested(progress)) {
        std::printf("\n");
        return false;
      }
    }
    // No later row reaches back into the first block: write it and slide the second to the front.
    if (i == window_switch_row(window, blocks) && !advance_window(window, W_FILES, blocks, sky, i))
      return false;
    const double s = factor_row(i, M, rows, sky, window.data(), window.base);
    const int h = sky.height[i];
    double* row = window.row(sky, i);
    const double diagonal = rows.diag_pos[i] >= 0 ? M[rows.diag_pos[i]] : 0.0;
    const double d = diagonal - s;
    if (!(d > 0)) {
      report_error("[M] is not positive define at %dth row\n", i);
      std::printf("  W[%d][%d]^2: %.3e = sqrt( %.3e - %.3e )\n", i, i, d, diagonal, s);
      positive = false;
    }
    row[h - 1] = std::sqrt(std::fabs(d));
    check[i] = dot_partial_sums(row, row, h);
    if (i > 0) std::printf("  %d/%d: Mii=%.3e\r", i, n, check[i]);
  }
  std::printf("\n");
  if (!write_window(window, W_FILES, blocks)) return false;
  std::printf("\n");
  std::printf("   WW M_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  for (int i = 0; i < n; i++) {
    const double diagonal = rows.diag_pos[i] >= 0 ? M[rows.diag_pos[i]] : 0.0;
    if (std::fabs(diagonal - check[i]) >= MASS_CHECK_TOLERANCE * std::fabs(diagonal)) {
      report_error("[M] is not positive define at %dth row\n", i);
      positive = false;
    }
  }
  return positive;
}

// Entries of y that one thread updates at a time in Wt_mult_add.
constexpr int TARGET_CHUNK = 1024;

bool W_mult(double* y, const double* x, const SkylineProfile& sky, const SkylineBlocks& blocks) {
  // Each row is one dot product of its own, so the rows of a block are shared out.
  return each_block(W_FILES, blocks, [&](int k, const double* data) {
    const int r0 = blocks.start_row[k], rows = blocks.start_row[k + 1] - r0;
    const double values = static_cast<double>(block_size(blocks, k));
    parallel_for(rows, 512, work_threads(values, kValueGrain, rows), [&](long long r) {
      const int i = r0 + static_cast<int>(r), h = sky.height[i];
      y[i] = dot_partial_sums(data + (sky.ptr[i] - blocks.start_pos[k]), x + (i - h + 1), h);
    });
  });
}

bool Wt_mult_add(double* y, const double* x, const SkylineProfile& sky,
                 const SkylineBlocks& blocks) {
  // y(j) -= -x(i) W(i,j) row after row. The threads share out the entries of y, not the rows:
  // each takes a range of j and applies to it, in ascending i, the rows that reach it, so every
  // entry gets its terms in the order of the plain row loop whatever the thread count.
  const auto first = [&](int i) { return i - sky.height[i] + 1; };
  return each_block(W_FILES, blocks, [&](int k, const double* data) {
    const int r0 = blocks.start_row[k], r1 = blocks.start_row[k + 1];
    int lo = r1;
    for (int i = r0; i < r1; i++) lo = std::min(lo, first(i));
    const int chunks = (r1 - lo + TARGET_CHUNK - 1) / TARGET_CHUNK;
    const double values = static_cast<double>(block_size(blocks, k));
    parallel_for(chunks, 1, work_threads(values, kValueGrain, chunks), [&](long long c) {
      const int a = lo + static_cast<int>(c) * TARGET_CHUNK, b = std::min(a + TARGET_CHUNK, r1);
      // Rows from b + max_height on start beyond the range.
      const int last =
          static_cast<int>(std::min<long long>(r1, static_cast<long long>(b) + sky.max_height));
      // Two rows at a time (see axpy_pair_minus); row i + 1 alone reaches one entry further
      // while the range has not ended.
      const auto row = [&](int i, int from) {
        return data + (sky.ptr[i] - blocks.start_pos[k]) + (from - first(i));
      };
      int i = std::max(r0, a);
      for (; i + 1 < last; i += 2) {
        const int f0 = std::max(first(i), a), f1 = std::max(first(i + 1), a);
        const int end = std::min(i + 1, b);
        if (end < b && f1 <= end) y[end] -= -x[i + 1] * *row(i + 1, end);
        axpy_pair_minus(y, end, f0, -x[i], row(i, f0), f1, -x[i + 1], row(i + 1, f1));
      }
      if (i < last) {
        const int f0 = std::max(first(i), a), end = std::min(i + 1, b);
        if (f0 < end) axpy_minus(y + f0, -x[i], row(i, f0), end - f0);
      }
    });
  });
}

bool Wt_solve(double* x, const double* y, const SkylineProfile& sky, const SkylineBlocks& blocks) {
  std::copy(y, y + sky.rows, x);
  // Backward by rows from the bottom: once x(i) is final, its column of W^T is row i of W,
  // subtracted from the unknowns above it; so one block at a time suffices. Two rows at a time:
  // row i reaches x(i-1) first, which is then final for row i - 1.
  const auto first = [&](int i) { return i - sky.height[i] + 1; };
  return backward_row_pairs(
      W_FILES, blocks, sky,
      [&](int i, const double* row, const double* before) {
        const int h = sky.height[i];
        x[i] /= row[h - 1];
        if (h >= 2) x[i - 1] -= x[i] * row[h - 2];
        x[i - 1] /= before[sky.height[i - 1] - 1];
        axpy_pair_minus(x, i - 1, first(i), x[i], row, first(i - 1), x[i - 1], before);
      },
      [&](int i, const double* row) {
        const int h = sky.height[i];
        x[i] /= row[h - 1];
        axpy_minus(x + first(i), x[i], row, h - 1);
      });
}

}  // namespace quarzel
