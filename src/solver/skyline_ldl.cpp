#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/settings.h"
#include "solver/factor_blocks.h"
#include "solver/skyline.h"
#include "solver/vector_kernels.h"
#include "solver/wall_clock.h"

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
  const double* a[3] = {nullptr, nullptr, nullptr};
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

// Up to three rows from i on that share row i's first column and lie before row `end`: every
// finished row c is then read once for all of them, while each row gets exactly the sums it
// gets alone.
int row_group(const SkylineProfile& sky, int i, int end) {
  int count = 1;
  while (count < 3 && i + count < end && sky.height[i + count] == sky.height[i] + count) count++;
  return count;
}

// Rows are factorised in slices of SLICE_ROWS. Within a slice starting at row r0, the sums of a
// row against the rows before r0 need only finished rows, so the rows of the slice do that part
// side by side on the threads; the rest (against the rows of the slice itself) follows row by
// row. Every g(c) is still one dot product over its whole range in the one fixed order, so any
// thread count gives the bits of the plain row-by-row factorisation.
constexpr int SLICE_ROWS = 96;

struct RowGroup {
  int first_row, count;
};

std::vector<RowGroup> slice_groups(const SkylineProfile& sky, int r0, int end) {
  std::vector<RowGroup> groups;
  for (int i = r0; i < end;) {
    const int count = row_group(sky, i, end);
    groups.push_back({i, count});
    i += count;
  }
  return groups;
}

// g(c) of the group for the columns c < r0 of its rows, all against rows finished before the slice.
void eliminate_before_slice(const FactorView& r, const RowGroup& g, int r0) {
  for (int t = 0; t < g.count; t++) scatter_row(r, g.first_row + t);
  for (int c = r.first(g.first_row); c < r0; c++) eliminate_column(r, g.first_row, g.count, c);
}

}  // namespace

LdlResult my_LDLsky_HD_Ksky(const std::vector<double>& K, const CompressedRows& rows,
                            const SkylineProfile& sky, const SkylineBlocks& blocks,
                            std::vector<double>& D, double pivot_tolerance) {
  const WallClock clock;
  const int n = sky.rows;
  std::printf("my_LDLsky_HD_Ksky\n");
  std::printf("  LDL K_sparse\n");
  std::printf("    Ls_num=%lld\n", sky.Ls_num);
  FactorWindow window;
  open_window(window, blocks);
  std::printf("    temp_L[%lld]\n", pair_size(blocks, 0));
  D.assign(n, 0.0);

  LdlResult result;
  const int threads = std::max(N_THREADS, 1);
  for (int r0 = 0; r0 < n;) {
    // No later row reaches back into the first block: write it and slide the second to the front.
    if (r0 == window_switch_row(window, blocks) && !advance_window(window, L_FILES, blocks, sky, r0))
      return {false, -1, 0.0};
    const int switch_row = window_switch_row(window, blocks);
    const int end = std::min({n, r0 + SLICE_ROWS, switch_row > r0 ? switch_row : n});
    const FactorView r{K, rows, sky, window.buf.data(), window.base};
    const std::vector<RowGroup> groups = slice_groups(sky, r0, end);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) if (threads > 1)
    for (size_t k = 0; k < groups.size(); k++) eliminate_before_slice(r, groups[k], r0);
    for (const RowGroup& g : groups) {
      int i = g.first_row;
      for (int c = std::max(r.first(i), r0); c < i; c++) eliminate_column(r, i, g.count, c);
      for (int t = 0; t < g.count; t++, i++) {
        if (i > 0) std::printf("  %d/%d\r", i, n);
        if (t > 0) eliminate_column(r, i, g.count - t, i - 1);
        D[i] = finish_row(r, i, D);
        const double diagonal = rows.diag_pos[i] >= 0 ? K[rows.diag_pos[i]] : 0.0;
        if (bad_pivot(D[i], diagonal, pivot_tolerance)) {
          std::printf("\nError: pivot D[%d]=%.3e is zero, not finite or negligible against the "
                      "diagonal %.3e: the structure is not supported or is a mechanism\n", i, D[i],
                      diagonal);
          return {false, i, D[i]};
        }
        if (D[i] < 0) std::printf("Warning   D[%d]:%.3e\n", i, D[i]);
      }
    }
    r0 = end;
  }
  std::printf("\n");
  if (!write_window(window, L_FILES, blocks)) return {false, -1, 0.0};
  std::printf("\n");
  std::printf("   LDL K_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  return result;
}

namespace {

// Rows of a slice of the threaded solution passes.
constexpr int SOLVE_SLICE = 256;

// Threads of a solution pass: none extra when the caller already runs on several (the parallel
// solutions of several right-hand sides).
int solve_threads(int rows) {
  if (omp_in_parallel() || rows < 4 * SOLVE_SLICE) return 1;
  return std::max(N_THREADS, 1);
}

// L y = b over the rows of one block, in slices: the terms of row i against the unknowns before
// the slice are final, so their partial sums are taken for all rows of the slice at once on the
// threads (whole groups of eight terms); the rest follows row by row. Bit for bit the plain
// substitution.
void forward_block(double* x, const double* b, const SkylineProfile& sky, int r0, int r1,
                   const double* data, long long base, int threads) {
  double partial[SOLVE_SLICE][8];
  int done[SOLVE_SLICE];
  for (int s0 = r0; s0 < r1; s0 += SOLVE_SLICE) {
    const int s1 = std::min(s0 + SOLVE_SLICE, r1);
#pragma omp parallel for num_threads(threads) schedule(static, 4) if (threads > 1)
    for (int i = s0; i < s1; i++) {
      const int first = i - sky.height[i] + 1;
      done[i - s0] = first < s0 ? (s0 - first) / 8 * 8 : 0;
      dot_lanes(data + (sky.ptr[i] - base), x + first, done[i - s0], partial[i - s0]);
    }
    for (int i = s0; i < s1; i++) {
      const int h = sky.height[i];
      x[i] = b[i] - dot_lanes_close(partial[i - s0], data + (sky.ptr[i] - base), x + (i - h + 1),
                                    done[i - s0], h - 1);
    }
  }
}

// L^T x = y over the rows of one block from the bottom, in slices: row i, once x(i) is final,
// is subtracted from the unknowns above it. Within a slice the rows update the unknowns of the
// slice one after the other; the unknowns before the slice are then shared out on the threads in
// ranges, each taking the rows of the slice from the bottom up. Every unknown gets its terms in
// the order of the plain substitution.
void backward_block(double* x, const SkylineProfile& sky, int r0, int r1, const double* data,
                    long long base, int threads) {
  const auto first = [&](int i) { return i - sky.height[i] + 1; };
  const auto row = [&](int i) { return data + (sky.ptr[i] - base); };
  for (int s1 = r1; s1 > r0; s1 -= SOLVE_SLICE) {
    const int s0 = std::max(s1 - SOLVE_SLICE, r0);
    int lo = s0;
    for (int i = s1 - 1; i >= s0; i--) {
      const int from = std::max(first(i), s0);
      axpy_minus(x + from, x[i], row(i) + (from - first(i)), i - from);
      lo = std::min(lo, first(i));
    }
    const int chunks = std::max(1, std::min(threads, (s0 - lo) / 1024));
    const int width = (s0 - lo + chunks - 1) / chunks;
#pragma omp parallel for num_threads(threads) schedule(static, 1) if (threads > 1)
    for (int c = 0; c < chunks; c++) {
      const int a = lo + c * width, e = std::min(a + width, s0);
      for (int i = s1 - 1; i >= s0; i--) {
        const int from = std::max(first(i), a);
        if (from < e) axpy_minus(x + from, x[i], row(i) + (from - first(i)), e - from);
      }
    }
  }
}

}  // namespace

bool my_LDLsky_HD_solve(double* x, const double* b, const SkylineProfile& sky,
                        const std::vector<double>& D, const SkylineBlocks& blocks) {
  const int threads = solve_threads(sky.rows);
  const bool forward = each_block(L_FILES, blocks, [&](int k, const double* data) {
    forward_block(x, b, sky, blocks.start_row[k], blocks.start_row[k + 1], data,
                  blocks.start_pos[k], threads);
  });
  if (!forward) return false;
  for (int i = 0; i < sky.rows; i++) x[i] /= D[i];
  BlockSource source;
  for (int k = blocks.count - 1; k >= 0; k--) {
    const double* data = load_block(L_FILES, blocks, k, source);
    if (data == nullptr) return false;
    backward_block(x, sky, blocks.start_row[k], blocks.start_row[k + 1], data, blocks.start_pos[k],
                   threads);
  }
  release_block(source);
  return true;
}

}  // namespace quarzel
