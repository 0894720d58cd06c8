#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <utility>

#include "model/loop_threads.h"
#include "model/report.h"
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

// Rows of L are computed in Crout form: g(c) = K(i,c) - s(i,c) with s(i,c) = sum_m g(m) L(c,m),
// g(m) = L(i,m) D(m); then L(i,c) = g(c) / D(c) and D(i) = K(i,i) - sum_m g(m) L(i,m). Every sum
// is one running sum over m in ascending order, so it gives the same bits however the rows and
// columns are cut into tiles, slices, blocks or threads (terms outside the profile are zeros and
// change no bit). The rows lie in `buf`, whose first value is skyline position `base`.
struct FactorView {
  const std::vector<double>& K;
  const CompressedRows& rows;
  const SkylineProfile& sky;
  double* buf;
  long long base;
  double* row(int i) const { return buf + (sky.ptr[i] - base); }
  int first(int i) const { return i - sky.height[i] + 1; }
  double diagonal(int i) const { return rows.diag_pos[i] >= 0 ? K[rows.diag_pos[i]] : 0.0; }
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

constexpr int PANEL_ROWS = 4, TILE_ROWS = 8;

// Multiply-adds of the tiles that one thread must get before a thread more pays for its wake
// and its wait at the loop's end: about 80 microseconds of one core.
constexpr double kMultiplyAddGrain = 1e6;

// Rows c0 ... c0 + width - 1 of L (width <= 8) by columns: for each k from lo to end - 1 the
// eight values L(c, k), zero where k < first(c) or k >= c. A tile is read by all rows of a slice
// while it stays in cache, which the row-by-row dot products could not do.
struct RowTile {
  int c0 = 0, width = 0, lo = 0, end = 0;
  std::vector<double> v;
  const double* at(int k) const { return v.data() + static_cast<size_t>(k - lo) * TILE_ROWS; }
};

RowTile pack_tile(const FactorView& r, int c0, int width, int end) {
  RowTile t{c0, width, c0, end, {}};
  for (int c = c0; c < c0 + width; c++) t.lo = std::min(t.lo, r.first(c));
  t.v.assign(static_cast<size_t>(std::max(end - t.lo, 0)) * TILE_ROWS, 0.0);
  for (int j = 0; j < width; j++) {
    const int c = c0 + j, first = r.first(c);
    for (int k = first; k < std::min(c, end); k++)
      t.v[static_cast<size_t>(k - t.lo) * TILE_ROWS + j] = r.row(c)[k - first];
  }
  return t;
}

// Four rows of a slice starting at r0, columns lo ... r0 - 1 by columns (four values per k).
struct RowPanel {
  int i0 = 0, count = 0, lo = 0;
  std::vector<double> v;
  double* at(int k) { return v.data() + static_cast<size_t>(k - lo) * PANEL_ROWS; }
};

RowPanel pack_panel(const FactorView& r, int i0, int count, int r0) {
  RowPanel p{i0, count, r0, {}};
  for (int i = i0; i < i0 + count; i++) p.lo = std::min(p.lo, r.first(i));
  p.v.assign(static_cast<size_t>(r0 - p.lo) * PANEL_ROWS, 0.0);
  for (int t = 0; t < count; t++) {
    const int i = i0 + t, first = r.first(i);
    for (int k = first; k < r0; k++)
      p.v[static_cast<size_t>(k - p.lo) * PANEL_ROWS + t] = r.row(i)[k - first];
  }
  return p;
}

// g of the panel's rows in the tile's columns, all of them before the slice: the product with the
// columns left of the tile, then the triangle within it column by column.
void eliminate_tile(RowPanel& p, const RowTile& t) {
  if (t.c0 + t.width <= p.lo) return;
  double acc[PANEL_ROWS * TILE_ROWS] = {};
  const int kb = std::max(p.lo, t.lo);
  if (kb < t.c0) tile_product_add(p.at(kb), t.at(kb), t.c0 - kb, acc);
  for (int j = 0; j < t.width; j++) {
    const int c = t.c0 + j;
    if (c < p.lo) continue;
    for (int k = std::max(t.c0, p.lo); k < c; k++) {
      const double l = t.at(k)[j];
      const double* a = p.at(k);
      for (int q = 0; q < PANEL_ROWS; q++) acc[q * TILE_ROWS + j] += a[q] * l;
    }
    double* g = p.at(c);
    for (int q = 0; q < PANEL_ROWS; q++) g[q] -= acc[q * TILE_ROWS + j];
  }
}

// The slice's sums s(i,c) for c >= r0 over the columns m < r0, from the panel and a tile of the
// slice's own rows (their L before r0), into sums[(i - r0) * SLICE_ROWS + c - r0] for c < i.
// A slice of 160 rows gives the threads enough groups, while its column-by-column part (which
// grows as its rows squared) stays small against the tiles (the band squared) on 3-D meshes.
constexpr int SLICE_ROWS = 160;

void slice_prefix_sums(RowPanel& p, const RowTile& t, int r0, std::vector<double>& sums) {
  if (t.c0 >= p.i0 + p.count - 1) return;
  double acc[PANEL_ROWS * TILE_ROWS] = {};
  const int kb = std::max(p.lo, t.lo);
  if (kb < r0) tile_product_add(p.at(kb), t.at(kb), r0 - kb, acc);
  for (int q = 0; q < p.count; q++)
    for (int j = 0; j < t.width && t.c0 + j < p.i0 + q; j++)
      sums[static_cast<size_t>(p.i0 + q - r0) * SLICE_ROWS + (t.c0 + j - r0)] =
          acc[q * TILE_ROWS + j];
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

// Rows of the slice that one thread takes at a time: two panels, whose values stay in cache
// while a tile passes over them.
constexpr int GROUP_ROWS = 2 * PANEL_ROWS;

// The finished rows a slice can reach, as tiles, and the work space of a slice: its panels, its
// own rows as tiles of their L before the slice, the sums s(i,c) of its own columns (SLICE_ROWS
// per row), the pivot sums and one column of g.
struct SliceState {
  std::deque<RowTile> tiles;
  std::vector<RowPanel> panels;
  std::vector<RowTile> own;
  std::vector<double> sums, dsum, g;
  std::vector<double> lt, gp, lp;  // of a sub-slice, see factor_sub_slice and row_in_sub_slice
};

// The panels p0 ... p1 - 1 of group gi.
std::pair<int, int> group_panels(const SliceState& s, int gi) {
  const int p0 = gi * GROUP_ROWS / PANEL_ROWS;
  return {p0, std::min(p0 + GROUP_ROWS / PANEL_ROWS, static_cast<int>(s.panels.size()))};
}

// Rows r0 ... end - 1 get every g before r0, their L before r0 and the partial pivot sums
// dsum(i) = sum_{m < r0} g(m) L(i,m): each group of panels passes over every tile in reach, then
// packs its rows' L as one of the slice's own tiles (a group is as tall as a tile).
void eliminate_before_slice(const FactorView& r, SliceState& s, int r0, int end, int threads,
                            const std::vector<double>& D) {
  const int groups = (end - r0 + GROUP_ROWS - 1) / GROUP_ROWS;
  static_assert(GROUP_ROWS == TILE_ROWS, "a group packs one own tile");
  s.panels.assign((end - r0 + PANEL_ROWS - 1) / PANEL_ROWS, RowPanel{});
  s.own.assign(groups, RowTile{});
  parallel_for(groups, 1, threads, [&](long long g) {
    const int gi = static_cast<int>(g);
    const auto [p0, p1] = group_panels(s, gi);
    for (int pi = p0; pi < p1; pi++) {
      const int i0 = r0 + pi * PANEL_ROWS, count = std::min(PANEL_ROWS, end - i0);
      for (int t = 0; t < count; t++) scatter_row(r, i0 + t);
      s.panels[pi] = pack_panel(r, i0, count, r0);
    }
    for (const RowTile& t : s.tiles)
      for (int pi = p0; pi < p1; pi++) eliminate_tile(s.panels[pi], t);
    for (int pi = p0; pi < p1; pi++) {
      RowPanel& p = s.panels[pi];
      for (int q = 0; q < p.count; q++) {
        const int i = p.i0 + q, first = r.first(i);
        double* row = r.row(i);
        double sum = 0.0;
        for (int k = first; k < r0; k++) {
          const double a = p.at(k)[q], l = a / D[k];
          sum += a * l;
          row[k - first] = l;
        }
        s.dsum[i - r0] = sum;
      }
    }
    const int c0 = r0 + gi * TILE_ROWS;
    s.own[gi] = pack_tile(r, c0, std::min(TILE_ROWS, end - c0), r0);
  });
}

// s(i,c) over m < r0 for the slice's own columns c < i, from the panels and the own tiles. Group
// gi needs tiles 0 ... gi, so the groups are taken from the last: the longest first, the short
// ones fill the end.
void slice_sums_before(SliceState& s, int r0, int threads) {
  const int groups = static_cast<int>(s.own.size());
  parallel_for(groups, 1, threads, [&](long long task) {
    const int gi = groups - 1 - static_cast<int>(task);
    const auto [p0, p1] = group_panels(s, gi);
    for (int t = 0; t <= gi; t++)
      for (int pi = p0; pi < p1; pi++) slice_prefix_sums(s.panels[pi], s.own[t], r0, s.sums);
  });
}

// The slice is factorised in sub-slices of SUB_ROWS rows: the columns of a sub-slice one by one
// for its own rows (short, on one thread), then for the rows below it on the threads, first their
// g and L in its columns, then their sums over its columns with the register tile. Each sum
// s(i,c) still takes its terms g(i,k) L(c,k) one at a time in ascending k, so the cuts change no
// bit; what was one thread's walk through the slice's columns is mostly tile products now.
constexpr int SUB_ROWS = 32;
static_assert(SLICE_ROWS % SUB_ROWS == 0 && SUB_ROWS % TILE_ROWS == 0, "sub-slices of whole tiles");

double& slice_sum(SliceState& s, int r0, int i, int c) {
  return s.sums[static_cast<size_t>(i - r0) * SLICE_ROWS + (c - r0)];
}

// g(i,k) of row i in slice column k, zero outside the profile; l is set to L(i,k) = g / D(k),
// which replaces K(i,k) in the row, and g L(i,k) goes to the pivot sum of row i.
double eliminate_entry(const FactorView& r, SliceState& s, int r0, int i, int k,
                       const std::vector<double>& D, double& l) {
  const int first = r.first(i);
  l = 0.0;
  if (first > k) return 0.0;
  double& entry = r.row(i)[k - first];
  const double g = entry - slice_sum(s, r0, i, k);
  l = g / D[k];
  s.dsum[i - r0] += g * l;
  entry = l;
  return g;
}

// Columns j0 ... j1 - 1 for the rows j0 ... j1 - 1: at column k row k has all its g and gets
// its pivot, the rows below get g(k) and L(k), and g(i,k) L(c,k) is added to the sums of the
// columns c between k and i. L(c,k) of the sub-slice is kept in s.lt by columns k.
LdlResult factor_sub_slice(const FactorView& r, SliceState& s, int r0, int j0, int j1,
                           std::vector<double>& D, double pivot_tolerance) {
  for (int k = j0; k < j1; k++) {
    if (k > 0) std::printf("  %d/%d\r", k, r.sky.rows);
    D[k] = r.diagonal(k) - s.dsum[k - r0];
    r.row(k)[r.sky.height[k] - 1] = 1.0;
    if (bad_pivot(D[k], r.diagonal(k), pivot_tolerance)) {
      report_error(
          "\nError: pivot D[%d]=%.3e is zero, not finite or negligible against the "
          "diagonal %.3e: the structure is not supported or is a mechanism\n",
          k, D[k], r.diagonal(k));
      return {false, k, D[k]};
    }
    if (D[k] < 0) report_warning("Warning   D[%d]:%.3e\n", k, D[k]);
    double* lt = &s.lt[static_cast<size_t>(k - j0) * SUB_ROWS];
    for (int i = k + 1; i < j1; i++) {
      double l = 0.0;
      s.g[i - r0] = eliminate_entry(r, s, r0, i, k, D, l);
      lt[i - j0] = l;
    }
    for (int i = k + 2; i < j1; i++)
      if (s.g[i - r0] != 0.0)
        axpy_plus(&slice_sum(s, r0, i, k + 1), s.g[i - r0], lt + (k + 1 - j0), i - k - 1);
  }
  return {};
}

// Row i below the sub-slice in its columns j0 ... j1 - 1: g, L and the pivot sum, and the sums
// of the sub-slice's later columns. g(i,k) goes to its panel's place in s.gp, L(i,k) to its
// tile's place in s.lp, both by k, for the tile products.
void row_in_sub_slice(const FactorView& r, SliceState& s, int r0, int j0, int j1, int i,
                      const std::vector<double>& D) {
  const size_t at = static_cast<size_t>(i - r0);
  double* gp = &s.gp[at / PANEL_ROWS * SUB_ROWS * PANEL_ROWS + at % PANEL_ROWS];
  double* lp = &s.lp[at / TILE_ROWS * SUB_ROWS * TILE_ROWS + at % TILE_ROWS];
  for (int k = j0; k < j1; k++) {
    double l = 0.0;
    const double g = eliminate_entry(r, s, r0, i, k, D, l);
    if (k + 1 < j1 && g != 0.0)
      axpy_plus(&slice_sum(s, r0, i, k + 1), g,
                &s.lt[static_cast<size_t>(k - j0) * SUB_ROWS + (k + 1 - j0)], j1 - k - 1);
    gp[(k - j0) * PANEL_ROWS] = g;
    lp[(k - j0) * TILE_ROWS] = l;
  }
}

// The sums s(i,c) of the rows i of panel pi over the sub-slice's columns, for the columns c from
// j1 to i - 1: one tile product per eight columns, started from the sums so far.
void panel_below_sub_slice(SliceState& s, int r0, int j0, int j1, int end, int pi) {
  const int i0 = r0 + pi * PANEL_ROWS, count = std::min(PANEL_ROWS, end - i0), w = j1 - j0;
  const double* a = &s.gp[static_cast<size_t>(pi) * SUB_ROWS * PANEL_ROWS];
  for (int c0 = j1; c0 < i0 + count - 1; c0 += TILE_ROWS) {
    const double* b = &s.lp[static_cast<size_t>(c0 - r0) / TILE_ROWS * SUB_ROWS * TILE_ROWS];
    double acc[PANEL_ROWS * TILE_ROWS] = {};
    for (int q = 0; q < count; q++)
      for (int t = 0; t < TILE_ROWS && c0 + t < i0 + q; t++)
        acc[q * TILE_ROWS + t] = slice_sum(s, r0, i0 + q, c0 + t);
    tile_product_add(a, b, w, acc);
    for (int q = 0; q < count; q++)
      for (int t = 0; t < TILE_ROWS && c0 + t < i0 + q; t++)
        slice_sum(s, r0, i0 + q, c0 + t) = acc[q * TILE_ROWS + t];
  }
}

// The rows j1 ... end - 1 of the slice in the sub-slice's columns, on the threads: first each
// row's g and L there (the sub-slice's L is final), then, once all of them are known, the sums
// of the later columns.
void below_sub_slice(const FactorView& r, SliceState& s, int r0, int j0, int j1, int end,
                     const std::vector<double>& D) {
  const int groups = (end - j1 + GROUP_ROWS - 1) / GROUP_ROWS;
  // Each row below: its g in the sub-slice's columns and its sums over them, up to its column.
  const int threads = work_threads(static_cast<double>(end - j1) * (j1 - j0) * (end - j0),
                                   kMultiplyAddGrain, groups);
  const int p0 = (j1 - r0) / PANEL_ROWS, p1 = (end - r0 + PANEL_ROWS - 1) / PANEL_ROWS;
  parallel_for(groups, 1, threads, [&](long long gi) {
    for (int i = j1 + static_cast<int>(gi) * GROUP_ROWS;
         i < std::min<long long>(end, j1 + (gi + 1) * GROUP_ROWS); i++)
      row_in_sub_slice(r, s, r0, j0, j1, i, D);
  });
  // The lower panels reach more columns: they are taken first.
  parallel_for(p1 - p0, 1, threads, [&](long long task) {
    panel_below_sub_slice(s, r0, j0, j1, end, p1 - 1 - static_cast<int>(task));
  });
}

// Threads of the loops of a slice, by their work: the multiply-adds of the rows' g before the
// slice (row i against the rows it reaches, about h^2 / 2 for its h columns there) and of the
// slice's sums over those columns (h for each of its columns in the slice), and the values
// packed as tiles.
struct SliceThreads {
  int before = 1, sums = 1, pack = 1;
};

SliceThreads slice_threads(const FactorView& r, int r0, int end) {
  double before = 0, sums = 0, values = 0;
  for (int i = r0; i < end; i++) {
    const double h = std::max(0, r0 - r.first(i));
    before += 0.5 * h * h;
    sums += h * (i - r0);
    values += i - r.first(i);
  }
  const int groups = (end - r0 + GROUP_ROWS - 1) / GROUP_ROWS;
  return {work_threads(before, kMultiplyAddGrain, groups),
          work_threads(sums, kMultiplyAddGrain, groups), work_threads(values, kValueGrain, groups)};
}

// The slice: everything before it on the threads, then its own columns sub-slice by sub-slice,
// and its rows packed as tiles for the slices after it.
LdlResult factor_slice(const FactorView& r, SliceState& s, int r0, int end, std::vector<double>& D,
                       double pivot_tolerance) {
  const int m = end - r0;
  const SliceThreads work = slice_threads(r, r0, end);
  s.dsum.assign(m, 0.0);
  s.sums.assign(static_cast<size_t>(m) * SLICE_ROWS, 0.0);
  eliminate_before_slice(r, s, r0, end, work.before, D);
  slice_sums_before(s, r0, work.sums);
  s.g.assign(m, 0.0);
  s.lt.assign(static_cast<size_t>(SUB_ROWS) * SUB_ROWS, 0.0);
  s.gp.assign(static_cast<size_t>((m + PANEL_ROWS - 1) / PANEL_ROWS) * SUB_ROWS * PANEL_ROWS, 0.0);
  s.lp.assign(static_cast<size_t>((m + TILE_ROWS - 1) / TILE_ROWS) * SUB_ROWS * TILE_ROWS, 0.0);
  for (int j0 = r0; j0 < end; j0 += SUB_ROWS) {
    const int j1 = std::min(j0 + SUB_ROWS, end);
    const LdlResult sub = factor_sub_slice(r, s, r0, j0, j1, D, pivot_tolerance);
    if (!sub.ok) return sub;
    if (j1 < end) below_sub_slice(r, s, r0, j0, j1, end, D);
  }
  const int first_tile = static_cast<int>(s.tiles.size());
  const int new_tiles = (m + TILE_ROWS - 1) / TILE_ROWS;
  s.tiles.resize(s.tiles.size() + new_tiles);
  parallel_for(new_tiles, 1, work.pack, [&](long long k) {
    const int c0 = r0 + static_cast<int>(k) * TILE_ROWS, width = std::min(TILE_ROWS, end - c0);
    s.tiles[first_tile + k] = pack_tile(r, c0, width, c0 + width);
  });
  return {};
}

}  // namespace

LdlResult my_LDLsky_HD_Ksky(const std::vector<double>& K, const CompressedRows& rows,
                            const SkylineProfile& sky, const SkylineBlocks& blocks,
                            std::vector<double>& D, double pivot_tolerance,
                            const AnalysisProgress* progress) {
  const WallClock clock;
  const int n = sky.rows;
  std::printf("my_LDLsky_HD_Ksky\n");
  std::printf("  LDL K_sparse\n");
  std::printf("    Ls_num=%lld\n", sky.Ls_num);
  const int threads = std::max(N_THREADS, 1);
  FactorWindow window;
  open_window(window, blocks, threads);
  std::printf("    temp_L[%lld]\n", pair_size(blocks, 0));
  D.assign(n, 0.0);

  SliceState s;
  int next_check = 0;
  for (int r0 = 0; r0 < n;) {
    if (progress && r0 >= next_check) {
      next_check = r0 + progress_rows;
      if (factor_check_point(progress, blocks, r0, n)) {
        std::printf("\n");
        return {false, -1, 0.0, true};
      }
    }
    // No later row reaches back into the first block: write it and slide the second to the front.
    if (r0 == window_switch_row(window, blocks)) {
      stop_writer(window);
      if (!advance_window(window, L_FILES, blocks, sky, r0)) return {false, -1, 0.0};
    }
    // The rows before the slice are final: on several threads they go to the file meanwhile.
    if (threads > 1)
      stream_in_background(window, L_FILES, blocks, sky.ptr[r0]);
    else
      stream_first_block(window, L_FILES, blocks, sky.ptr[r0]);
    const int switch_row = window_switch_row(window, blocks);
    const int end = std::min({n, r0 + SLICE_ROWS, switch_row > r0 ? switch_row : n});
    const FactorView r{K, rows, sky, window.data(), window.base};
    while (!s.tiles.empty() && s.tiles.front().c0 + s.tiles.front().width <= r0 - sky.max_height)
      s.tiles.pop_front();
    const LdlResult slice = factor_slice(r, s, r0, end, D, pivot_tolerance);
    if (!slice.ok) return slice;
    r0 = end;
  }
  std::printf("\n");
  stop_writer(window);
  if (!write_window(window, L_FILES, blocks)) return {false, -1, 0.0};
  std::printf("\n");
  std::printf("   LDL K_sparse complete\n");
  std::printf("   %lf[s]\n", clock.seconds());
  return {};
}

namespace {

// Rows of a slice of the threaded solution passes.
constexpr int SOLVE_SLICE = 256;

// Entries of x that one thread of the backward pass updates at a time.
constexpr int SOLVE_RANGE = 1024;

// L y = b over the rows of one block, in slices: the terms of row i against the unknowns before
// the slice are final, so their partial sums are taken for all rows of the slice at once on the
// threads (whole groups of eight terms); the rest follows row by row. Bit for bit the plain
// substitution.
void forward_block(double* x, const double* b, const SkylineProfile& sky, int r0, int r1,
                   const double* data, long long base) {
  double partial[SOLVE_SLICE][8];
  int done[SOLVE_SLICE];
  for (int s0 = r0; s0 < r1; s0 += SOLVE_SLICE) {
    const int s1 = std::min(s0 + SOLVE_SLICE, r1);
    const double values = static_cast<double>(sky.ptr[s1 - 1] - sky.ptr[s0]);
    parallel_for(s1 - s0, 8, work_threads(values, kValueGrain, s1 - s0), [&](long long k) {
      const int i = s0 + static_cast<int>(k), first = i - sky.height[i] + 1;
      done[k] = first < s0 ? (s0 - first) / 8 * 8 : 0;
      dot_lanes(data + (sky.ptr[i] - base), x + first, done[k], partial[k]);
    });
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
                    long long base) {
  const auto first = [&](int i) { return i - sky.height[i] + 1; };
  // Row i from column `from` on.
  const auto row = [&](int i, int from) { return data + (sky.ptr[i] - base) + (from - first(i)); };
  for (int s1 = r1; s1 > r0; s1 -= SOLVE_SLICE) {
    const int s0 = std::max(s1 - SOLVE_SLICE, r0);
    int lo = s0;
    for (int i = s0; i < s1; i++) lo = std::min(lo, first(i));
    // Within the slice two rows at a time: row i reaches x(i-1) first, which is then final for
    // row i - 1 (see axpy_pair_minus).
    int i = s1 - 1;
    for (; i - 1 >= s0; i -= 2) {
      const int f0 = std::max(first(i), s0), f1 = std::max(first(i - 1), s0);
      if (f0 <= i - 1) x[i - 1] -= x[i] * *row(i, i - 1);
      axpy_pair_minus(x, i - 1, f0, x[i], row(i, f0), f1, x[i - 1], row(i - 1, f1));
    }
    if (i >= s0) {
      const int f0 = std::max(first(i), s0);
      axpy_minus(x + f0, x[i], row(i, f0), i - f0);
    }
    const int ranges = (s0 - lo + SOLVE_RANGE - 1) / SOLVE_RANGE;
    const double values = static_cast<double>(sky.ptr[s1 - 1] - sky.ptr[s0]);
    parallel_for(ranges, 1, work_threads(values, kValueGrain, ranges), [&](long long c) {
      const int a = lo + static_cast<int>(c) * SOLVE_RANGE, e = std::min(a + SOLVE_RANGE, s0);
      int k = s1 - 1;
      for (; k - 1 >= s0; k -= 2) {
        const int f0 = std::max(first(k), a), f1 = std::max(first(k - 1), a);
        axpy_pair_minus(x, e, f0, x[k], row(k, f0), f1, x[k - 1], row(k - 1, f1));
      }
      if (k >= s0) {
        const int f0 = std::max(first(k), a);
        if (f0 < e) axpy_minus(x + f0, x[k], row(k, f0), e - f0);
      }
    });
  }
}

}  // namespace

bool my_LDLsky_HD_solve(double* x, const double* b, const SkylineProfile& sky,
                        const std::vector<double>& D, const SkylineBlocks& blocks) {
  const bool forward = each_block(L_FILES, blocks, [&](int k, const double* data) {
    forward_block(x, b, sky, blocks.start_row[k], blocks.start_row[k + 1], data,
                  blocks.start_pos[k]);
  });
  if (!forward) return false;
  for (int i = 0; i < sky.rows; i++) x[i] /= D[i];
  BlockSource source;
  for (int k = blocks.count - 1; k >= 0; k--) {
    const double* data = load_block(L_FILES, blocks, k, source);
    if (data == nullptr) return false;
    backward_block(x, sky, blocks.start_row[k], blocks.start_row[k + 1], data, blocks.start_pos[k]);
  }
  release_block(source);
  return true;
}

}  // namespace quarzel
