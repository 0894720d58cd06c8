#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "solver/factor_blocks.h"
#include "solver/skyline.h"
#include "solver/vector_kernels.h"

namespace quarzel {

namespace {

const FactorFiles L_FILES{ltemp_file_name, "factor file"};

bool bad_pivot(double d, double diagonal, double tolerance) {
  return !std::isfinite(d) || std::fabs(d) <= tolerance * std::fabs(diagonal);
}

// Rows of L are computed in Crout form: g(c) = K(i,c) - sum_m g(m) L(c,m) with g(m) = L(i,m) D(m),
// so that each sum is a dot product of two contiguous row segments; then L(i,c) = g(c) / D(c) and
// D(i) = K(i,i) - sum_m g(m) L(i,m). The rows above row i lie in `buf`, whose first value is
// skyline position `base`.
struct FactorView {
  const std::vector<double>& K;
  const CompressedRows& rows;
  const SkylineProfile& sky;
  double* buf;
  long long base;
  double* row(int i) const { return buf + (sky.ptr[i] - base); }
  int first(int i) const { return i - sky.height[i] + 1; }
};

// Row i of K (columns left of the diagonal) into its zeroed place in the buffer.
void scatter_row(const FactorView& r, int i) {
  double* row = r.row(i);
  const int first = r.first(i);
  for (int k = r.rows.row_start[i]; k < r.rows.row_start[i] + r.rows.row_len[i]; k++) {
    const int c = r.rows.cols[k];
    if (c >= i) break;
    if (c >= first) row[c - first] = r.K[k];
  }
}

// g(c) of `count` rows i0 ... that share their first column f, against the finished row c.
void eliminate_column(const FactorView& r, int i0, int count, int c) {
  const int f = r.first(i0), first_c = r.first(c);
  const int lo = std::max(f, first_c);
  const double* row_c = r.row(c) + (lo - first_c);
  const double* a[3];
  for (int t = 0; t < count; t++) a[t] = r.row(i0 + t) + (lo - f);
  double sum[3];
  if (count == 3) dot3_partial_sums(a, row_c, c - lo, sum);
  else if (count == 2) dot2_partial_sums(a, row_c, c - lo, sum);
  else sum[0] = dot_partial_sums(a[0], row_c, c - lo);
  for (int t = 0; t < count; t++) r.row(i0 + t)[c - f] -= sum[t];
}

// L(i, .) = g / D and the pivot D(i), once every g(c) of row i is known.
double finish_row(const FactorView& r, int i, const std::vector<double>& D) {
  const int h = r.sky.height[i], first = r.first(i);
  double* row = r.row(i);
  double sum = 0.0;
  for (int j = 0; j < h - 1; j++) {
    const double l = row[j] / D[first + j];
    sum += row[j] * l;
    row[j] = l;
  }
  row[h - 1] = 1.0;
  const double diagonal = r.rows.diag_pos[i] >= 0 ? r.K[r.rows.diag_pos[i]] : 0.0;
  return diagonal - sum;
}

// Rows i ... i + count - 1 have the same first column (the three rows of a node do), so every
// finished row c is read once for all of them; each row gets exactly the sums it gets alone.
void eliminate_rows(const FactorView& r, int i, int count) {
  for (int t = 0; t < count; t++) scatter_row(r, i + t);
  for (int c = r.first(i); c < i; c++) eliminate_column(r, i, count, c);
}

// Up to three rows from i on that share row i's first column and lie before the block switch.
int row_group(const SkylineProfile& sky, int i, int switch_row) {
  int count = 1;
  while (count < 3 && i + count < sky.rows && i + count != switch_row &&
         sky.height[i + count] == sky.height[i] + count)
    count++;
  return count;
}

// Rows between two progress reports and cancel checks: a few milliseconds of a large factor.
constexpr int progress_rows = 256;

// Reports the block of row i and the fraction done; true when the run is to stop.
bool factor_check_point(const AnalysisProgress* progress, const SkylineBlocks& blocks, int i,
                        int n) {
  int b = 0;
  while (b + 1 < blocks.count && blocks.start_row[b + 1] <= i) b++;
  char phase[64];
  std::snprintf(phase, sizeof phase, "factorisation block %d of %d", b + 1, blocks.count);
  report_progress(progress, phase, n > 0 ? static_cast<double>(i) / n : 1.0);
  return cancel_requested(progress);
}

}  // namespace

LdlResult my_LDLsky_HD_Ksky(const std::vector<double>& K, const CompressedRows& rows,
                            const SkylineProfile& sky, const SkylineBlocks& blocks,
                            std::vector<double>& D, double pivot_tolerance,
                            const AnalysisProgress* progress) {
  const std::clock_t t0 = std::clock();
  const int n = sky.rows;
  std::printf("my_LDLsky_HD_Ksky\n");
  std::printf("  LDL K_sparse\n");
  std::printf("    Ls_num=%lld\n", sky.Ls_num);
  FactorWindow window;
  open_window(window, blocks);
  std::printf("    temp_L[%lld]\n", pair_size(blocks, 0));
  D.assign(n, 0.0);

  LdlResult result;
  int next_check = 0;
  for (int i = 0; i < n;) {
    if (progress && i >= next_check) {
      next_check = i + progress_rows;
      if (factor_check_point(progress, blocks, i, n)) {
        std::printf("\n");
        return {false, -1, 0.0, true};
      }
    }
    if (i > 0) std::printf("  %d/%d\r", i, n);
    // No later row reaches back into the first block: write it and slide the second to the front.
    if (i == window_switch_row(window, blocks) && !advance_window(window, L_FILES, blocks, sky, i))
      return {false, -1, 0.0};
    const FactorView r{K, rows, sky, window.buf.data(), window.base};
    const int count = row_group(sky, i, window_switch_row(window, blocks));
    eliminate_rows(r, i, count);
    for (int t = 0; t < count; t++, i++) {
      if (t > 0) {
        std::printf("  %d/%d\r", i, n);
        eliminate_column(r, i, count - t, i - 1);
      }
      D[i] = finish_row(r, i, D);
      const double diagonal = rows.diag_pos[i] >= 0 ? K[rows.diag_pos[i]] : 0.0;
      if (bad_pivot(D[i], diagonal, pivot_tolerance)) {
        std::printf("\nError: pivot D[%d]=%.3e is zero, not finite or negligible against the diagonal "
                    "%.3e: the structure is not supported or is a mechanism\n", i, D[i], diagonal);
        return {false, i, D[i]};
      }
      if (D[i] < 0) std::printf("Warning   D[%d]:%.3e\n", i, D[i]);
    }
  }
  std::printf("\n");
  if (!write_window(window, L_FILES, blocks)) return {false, -1, 0.0};
  std::printf("\n");
  std::printf("   LDL K_sparse complete\n");
  std::printf("   %lf[s]\n", static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
  return result;
}

bool my_LDLsky_HD_solve(double* x, const double* b, const SkylineProfile& sky,
                        const std::vector<double>& D, const SkylineBlocks& blocks) {
  // Forward, L y = b: row i needs only its own coefficients, so one block at a time.
  const bool forward = forward_rows(L_FILES, blocks, sky, [&](int i, const double* row) {
    const int h = sky.height[i];
    x[i] = b[i] - dot_partial_sums(row, x + (i - h + 1), h - 1);
  });
  if (!forward) return false;
  for (int i = 0; i < sky.rows; i++) x[i] /= D[i];
  // Backward, L^T x = y by rows from the bottom: once x(i) is final, its column of L^T is
  // row i of L, subtracted from the unknowns above it. Two rows at a time: row i reaches x(i-1)
  // first, which is then final for row i - 1.
  const auto first = [&](int i) { return i - sky.height[i] + 1; };
  return backward_row_pairs(
      L_FILES, blocks, sky,
      [&](int i, const double* row, const double* before) {
        const int h = sky.height[i];
        if (h >= 2) x[i - 1] -= x[i] * row[h - 2];
        axpy_pair_minus(x, i - 1, first(i), x[i], row, first(i - 1), x[i - 1], before);
      },
      [&](int i, const double* row) { axpy_minus(x + first(i), x[i], row, sky.height[i] - 1); });
}

}  // namespace quarzel
