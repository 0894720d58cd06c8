#include "solver/supernodal_factor.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include "model/loop_threads.h"
#include "model/settings.h"
#include "solver/supernodal_panel.h"

namespace quarzel {

namespace {

// Multiply-adds that one thread must get before a thread more pays for its wake and its wait at
// the loop's end: about 60 microseconds of the BLAS on one core.
constexpr double kMultiplyAddGrain = 1e6;

// Subtrees of at most this part of the whole work are factorised side by side.
constexpr double kSubtreeShare = 1.0 / 256;

using Update = SupernodalPlan::Update;

// C = A B^T (m x n, leading dimension m) for A (m x k) and B (n x k), both of leading dimension
// ld; c = c - A B^T with minus.
void gemm_nt(int m, int n, int k, const double* a, const double* b, int ld, double* c, int ldc,
             bool minus) {
  const double alpha = minus ? -1.0 : 1.0, beta = minus ? 1.0 : 0.0;
  dgemm_("N", "T", &m, &n, &k, &alpha, a, &ld, b, &ld, &beta, c, &ldc);
}

// f(i) for i < count, on `threads` threads (on the calling thread for one).
template <class F>
void each(long long count, int threads, const F& f) {
  parallel_for(count, 1, threads, f);
}

// The updates u0 ... u1 - 1 of a supernode whose products C = L_from(first:, :) L_from(first:last,
// :)^T lie in the buffer side by side, together at most plan.group_values (product u at
// offset[u - u0], its rows from `first`, its leading dimension their count), computed by tasks of
// up to kProductRows rows each.
struct UpdateGroup {
  long long u0 = 0, u1 = 0;
  std::vector<long long> offset;
  std::vector<std::pair<long long, int>> tasks;  // update, first row of the product
  double multiply_adds = 0, values = 0;
};

// Rows of the product one task computes.
constexpr int kProductRows = 256;

long long product_rows(const Panel& d, const Update& u) {
  return d.m - u.first;
}

UpdateGroup next_group(const SupernodalPlan& p, int j, long long u0) {
  UpdateGroup g;
  g.u0 = g.u1 = u0;
  long long size = 0;
  for (; g.u1 < p.update_start[j + 1]; g.u1++) {
    const Update& u = p.updates[g.u1];
    const Panel d = panel_of(p, u.from, nullptr);
    const long long rows = product_rows(d, u), values = rows * (u.last - u.first);
    if (g.u1 > u0 && size + values > p.group_values) break;
    g.offset.push_back(size);
    for (int r = 0; r < rows; r += kProductRows) g.tasks.emplace_back(g.u1, r);
    size += values;
    g.values += static_cast<double>(values);
    g.multiply_adds += static_cast<double>(values) * d.w;
  }
  g.offset.push_back(size);
  return g;
}

// Task k of the group: its rows r0 ... r1 - 1 of the product in the columns up to r1 (those
// right of them lie above the diagonal, as do some of the task's own).
void product_task(const SupernodalPlan& p, const UpdateGroup& g, size_t k, const double* x,
                  double* buffer) {
  const auto [ui, r0] = g.tasks[k];
  const Update& u = p.updates[ui];
  const Panel d = panel_of(p, u.from, const_cast<double*>(x));
  const int rows = static_cast<int>(product_rows(d, u)), r1 = std::min(r0 + kProductRows, rows);
  gemm_nt(r1 - r0, std::min(u.last - u.first, r1), d.w, d.x + u.first + r0, d.x + u.first, d.m,
          buffer + g.offset[ui - g.u0] + r0, rows, false);
}

// Rows a ... b - 1 (tile t) of supernode j: zeroed and the matrix entries placed.
void place_tile(const SupernodalPlan& p, int j, int t, const double* values, double* x) {
  const Panel s = panel_of(p, j, x);
  const int a = t * kTileRows, b = std::min(a + kTileRows, s.m);
  for (size_t c = 0; c < static_cast<size_t>(s.w); c++)
    std::fill(s.x + c * s.m + a, s.x + c * s.m + b, 0.0);
  const auto row_of = [&](long long k) { return (p.place[k] - p.value_start[j]) % s.m; };
  for (long long k = first_at_least(p.entry_start[j], p.entry_start[j + 1], a, row_of);
       k < p.entry_start[j + 1] && row_of(k) < b; k++)
    x[p.place[k]] = values[p.source[k]];
}

// Tile t's rows minus the group's products, in ascending order of the updates: the entries of
// each product on and below the diagonal whose rows fall in the tile. at[row] is the position of
// each of j's rows.
void subtract_products(const SupernodalPlan& p, int j, int t, const UpdateGroup& g, double* x,
                       const double* buffer, const int* at) {
  const Panel s = panel_of(p, j, x);
  const int a = t * kTileRows, b = std::min(a + kTileRows, s.m);
  int in_tile[kTileRows];
  for (long long ui = g.u0; ui < g.u1; ui++) {
    const Update& u = p.updates[ui];
    const Panel d = panel_of(p, u.from, x);
    const auto in_j = [&](long long q) { return at[d.rows[q]]; };
    const int q1 = static_cast<int>(first_at_least(u.first, d.m, a, in_j));
    const int q2 = static_cast<int>(first_at_least(q1, d.m, b, in_j));
    for (int q = q1; q < q2; q++) in_tile[q - q1] = in_j(q);
    const long long rows = product_rows(d, u);
    const double* c = buffer + g.offset[ui - g.u0] - u.first;
    // Product column cc is j's column in_j(first + cc), reached by the rows from first + cc on.
    for (int cc = 0; cc < std::min(u.last, q2) - u.first; cc++) {
      double* column = s.x + static_cast<size_t>(in_j(u.first + cc)) * s.m;
      const double* from = c + cc * rows;
      for (int q = std::max(q1, u.first + cc); q < q2; q++) column[in_tile[q - q1]] -= from[q];
    }
  }
}

// Columns b0 ... b0 + wb - 1 of the panel, whose rows hold every update: L of their diagonal
// block by dpotrf. Returns the failing column of the factor, or -1.
long long factor_block(const SupernodalPlan& p, int j, int b0, double* x) {
  const Panel s = panel_of(p, j, x);
  const int wb = std::min(kBlockColumns, s.w - b0);
  int info = 0;
  dpotrf_("L", &wb, s.x + static_cast<size_t>(b0) * s.m + b0, &s.m, &info);
  return info > 0 ? p.first_col[j] + b0 + info - 1 : -1;
}

// L of tile t's rows below the diagonal block of columns b0 ...: X L11^T = A.
void solve_tile(const SupernodalPlan& p, int j, int b0, int t, double* x) {
  const Panel s = panel_of(p, j, x);
  const int wb = std::min(kBlockColumns, s.w - b0);
  const int r0 = std::max(t * kTileRows, b0 + wb), r1 = std::min(t * kTileRows + kTileRows, s.m);
  if (r0 >= r1) return;
  const int rows = r1 - r0;
  const double one = 1.0;
  const double* l11 = s.x + static_cast<size_t>(b0) * s.m + b0;
  dtrsm_("R", "L", "T", "N", &rows, &wb, &one, l11, &s.m, s.x + static_cast<size_t>(b0) * s.m + r0,
         &s.m);
}

// Tile t's rows in the columns right of the block b0 ... and left of the tile's end: the block's
// product subtracted (their upper part, above the diagonal, is zeroed at the end).
void update_tile(const SupernodalPlan& p, int j, int b0, int t, double* x) {
  const Panel s = panel_of(p, j, x);
  const int wb = std::min(kBlockColumns, s.w - b0);
  const int c0 = b0 + wb, c1 = std::min(t * kTileRows + kTileRows, s.w);
  const int r0 = std::max(t * kTileRows, c0), r1 = std::min(t * kTileRows + kTileRows, s.m);
  if (c1 <= c0 || r0 >= r1) return;
  const double* block = s.x + static_cast<size_t>(b0) * s.m;
  gemm_nt(r1 - r0, c1 - c0, wb, block + r0, block + c0, s.m,
          s.x + static_cast<size_t>(c0) * s.m + r0, s.m, true);
}

void zero_upper(const SupernodalPlan& p, int j, double* x) {
  const Panel s = panel_of(p, j, x);
  for (size_t c = 1; c < static_cast<size_t>(s.w); c++)
    std::fill(s.x + c * s.m, s.x + c * s.m + c, 0.0);
}

// Work space of one thread: the positions of a supernode's rows (n of them) and the products of
// its updates.
struct WorkSpace {
  std::unique_ptr<int[]> at;
  std::unique_ptr<double[]> values;
  size_t capacity = 0;
  double* products(size_t size) {
    if (size > capacity) {
      capacity = std::max(size, 2 * capacity);
      values.reset(new double[capacity]);
    }
    return values.get();
  }
};

// The work spaces of one factorisation, each taken by one thread at a time and kept from one of
// its chunks to the next: allocating them afresh costs more than factorising a small subtree.
class WorkSpaces {
 public:
  explicit WorkSpaces(long long n) : n_(n) {}
  WorkSpace& take() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (free_.empty()) {
      all_.push_back(std::make_unique<WorkSpace>());
      all_.back()->at.reset(new int[n_]);
      free_.push_back(all_.back().get());
    }
    WorkSpace* s = free_.back();
    free_.pop_back();
    return *s;
  }
  void give(WorkSpace& s) {
    const std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(&s);
  }

 private:
  long long n_;
  std::mutex lock_;
  std::vector<std::unique_ptr<WorkSpace>> all_;
  std::vector<WorkSpace*> free_;
};

// Positions of supernode j's rows.
void mark_rows(const SupernodalPlan& p, int j, int* at) {
  for (long long q = p.row_start[j]; q < p.row_start[j + 1]; q++)
    at[p.rows[q]] = static_cast<int>(q - p.row_start[j]);
}

// Threads for `work` units of a step of `tasks` tasks, one when the supernode runs serially.
int step_threads(bool parallel, double work, double grain, long long tasks) {
  return parallel ? work_threads(work, grain, tasks) : 1;
}

// Supernode j: its rows assembled, then its columns factorised block by block, each step's
// tiles on the threads when `parallel`. The steps and their tiles are the same either way.
// Returns the failing column or -1.
long long factor_supernode(const SupernodalPlan& p, int j, const double* values, double* x,
                           WorkSpace& space, bool parallel) {
  int* at = space.at.get();
  const Panel s = panel_of(p, j, x);
  const int tiles = tiles_of(s.m);
  mark_rows(p, j, at);
  each(tiles, step_threads(parallel, static_cast<double>(s.m) * s.w, kValueGrain, tiles),
       [&](long long t) { place_tile(p, j, static_cast<int>(t), values, x); });
  for (long long u0 = p.update_start[j]; u0 < p.update_start[j + 1];) {
    const UpdateGroup g = next_group(p, j, u0);
    double* buffer = space.products(static_cast<size_t>(g.offset.back()));
    const long long tasks = static_cast<long long>(g.tasks.size());
    each(tasks, step_threads(parallel, g.multiply_adds, kMultiplyAddGrain, tasks),
         [&](long long k) { product_task(p, g, k, x, buffer); });
    each(tiles, step_threads(parallel, g.values, kValueGrain, tiles),
         [&](long long t) { subtract_products(p, j, static_cast<int>(t), g, x, buffer, at); });
    u0 = g.u1;
  }
  for (int b0 = 0; b0 < s.w; b0 += kBlockColumns) {
    const long long bad = factor_block(p, j, b0, x);
    if (bad >= 0) return bad;
    const double wb = std::min(kBlockColumns, s.w - b0), below = s.m - b0 - wb;
    each(tiles, step_threads(parallel, 0.5 * below * wb * wb, kMultiplyAddGrain, tiles),
         [&](long long t) { solve_tile(p, j, b0, static_cast<int>(t), x); });
    each(tiles, step_threads(parallel, below * (s.w - b0 - wb) * wb, kMultiplyAddGrain, tiles),
         [&](long long t) { update_tile(p, j, b0, static_cast<int>(t), x); });
  }
  zero_upper(p, j, x);
  return -1;
}

// Multiply-adds of a supernode's own factorisation: w columns, m rows.
double own_work(long long m, long long w) {
  return static_cast<double>(w) * w * w / 6.0 + 0.5 * static_cast<double>(m - w) * w * w;
}

// The matrix entries as entries (row, column) of the permuted lower triangle, grouped by the
// supernode of their column and within it by ascending row: counted out by rows first, then by
// supernodes in row order.
void place_entries(SupernodalPlan& p, const cholmod_factor& L, const cholmod_sparse& A,
                   const std::vector<int>& source, const std::vector<int>& super_of) {
  const auto* perm = static_cast<const SuiteSparse_long*>(L.Perm);
  std::vector<long long> inverse(p.n);
  for (long long k = 0; k < p.n; k++) inverse[perm[k]] = k;
  const auto* ap = static_cast<const SuiteSparse_long*>(A.p);
  const auto* ai = static_cast<const SuiteSparse_long*>(A.i);
  struct Entry {
    long long row, col;
    int source;
  };
  const size_t count = static_cast<size_t>(ap[A.ncol]);
  std::vector<long long> row_start(p.n + 1, 0);
  const auto entry = [&](size_t c, SuiteSparse_long k) {
    const long long r = inverse[ai[k]], q = inverse[c];
    return Entry{std::max(r, q), std::min(r, q), source[k]};
  };
  for (size_t c = 0; c < A.ncol; c++)
    for (SuiteSparse_long k = ap[c]; k < ap[c + 1]; k++) row_start[entry(c, k).row + 1]++;
  std::partial_sum(row_start.begin(), row_start.end(), row_start.begin());
  std::vector<Entry> by_row(count);
  p.entry_start.assign(p.supernodes + 1, 0);
  for (size_t c = 0; c < A.ncol; c++)
    for (SuiteSparse_long k = ap[c]; k < ap[c + 1]; k++) {
      const Entry e = entry(c, k);
      by_row[row_start[e.row]++] = e;
      p.entry_start[super_of[e.col] + 1]++;
    }
  std::partial_sum(p.entry_start.begin(), p.entry_start.end(), p.entry_start.begin());
  std::vector<long long> fill(p.entry_start.begin(), p.entry_start.end() - 1);
  std::vector<Entry> grouped(count);
  for (const Entry& e : by_row) grouped[fill[super_of[e.col]]++] = e;
  p.place.resize(count);
  p.source.resize(count);
  std::vector<int> at(p.n);
  for (int j = 0; j < p.supernodes; j++) {
    mark_rows(p, j, at.data());
    const long long m = p.row_start[j + 1] - p.row_start[j];
    for (long long k = p.entry_start[j]; k < p.entry_start[j + 1]; k++) {
      const Entry& e = grouped[k];
      p.place[k] = p.value_start[j] + (e.col - p.first_col[j]) * m + at[e.row];
      p.source[k] = e.source;
    }
  }
}

// For every supernode the supernodes that update it, and the work each receives.
void list_updates(SupernodalPlan& p, const std::vector<int>& super_of) {
  p.update_start.assign(p.supernodes + 1, 0);
  const auto each_update = [&](const auto& take) {
    for (int d = 0; d < p.supernodes; d++) {
      const Panel s = panel_of(p, d, nullptr);
      for (int q = s.w; q < s.m;) {
        const int j = super_of[s.rows[q]];
        int last = q;
        while (last < s.m && s.rows[last] < p.first_col[j + 1]) last++;
        take(j, Update{d, q, last}, s);
        q = last;
      }
    }
  };
  each_update([&](int j, const Update&, const Panel&) { p.update_start[j + 1]++; });
  std::partial_sum(p.update_start.begin(), p.update_start.end(), p.update_start.begin());
  std::vector<long long> fill(p.update_start.begin(), p.update_start.end() - 1);
  p.updates.resize(p.update_start[p.supernodes]);
  p.work.assign(p.supernodes, 0.0);
  each_update([&](int j, const Update& u, const Panel& d) {
    p.updates[fill[j]++] = u;
    p.work[j] += static_cast<double>(d.m - u.first) * (u.last - u.first) * d.w;
  });
  for (int j = 0; j < p.supernodes; j++) {
    const Panel s = panel_of(p, j, nullptr);
    p.work[j] += own_work(s.m, s.w);
  }
}

// The largest subtrees of at most kSubtreeShare of the work; the supernodes are in postorder,
// so a subtree is the range from its first descendant to its root.
void cut_subtrees(SupernodalPlan& p, const std::vector<int>& super_of) {
  std::vector<int> parent(p.supernodes, -1), first(p.supernodes), size(p.supernodes, 1);
  std::vector<double> below(p.work);
  std::iota(first.begin(), first.end(), 0);
  double total = 0;
  for (int j = 0; j < p.supernodes; j++) {
    total += p.work[j];
    const Panel s = panel_of(p, j, nullptr);
    if (s.m > s.w) parent[j] = super_of[s.rows[s.w]];
    if (parent[j] < 0) continue;
    first[parent[j]] = std::min(first[parent[j]], first[j]);
    size[parent[j]] += size[j];
    below[parent[j]] += below[j];
  }
  std::vector<char> in_subtree(p.supernodes, 0);
  const double limit = total * kSubtreeShare;
  for (int j = p.supernodes - 1; j >= 0; j--) {
    const bool root = below[j] <= limit && (parent[j] < 0 || below[parent[j]] > limit) &&
                      first[j] == j - size[j] + 1;
    if (!root || in_subtree[j]) continue;
    p.subtree_first.push_back(first[j]);
    p.subtree_root.push_back(j);
    std::fill(in_subtree.begin() + first[j], in_subtree.begin() + j + 1, 1);
  }
  for (int j = 0; j < p.supernodes; j++)
    if (!in_subtree[j]) p.above.push_back(j);
  // The largest first, so that the short ones fill the end.
  std::vector<int> order(p.subtree_root.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return below[p.subtree_root[a]] > below[p.subtree_root[b]];
  });
  std::vector<int> firsts, roots;
  for (int t : order) {
    firsts.push_back(p.subtree_first[t]);
    roots.push_back(p.subtree_root[t]);
  }
  p.subtree_first.swap(firsts);
  p.subtree_root.swap(roots);
}

}  // namespace

OneThreadBlas::OneThreadBlas() : team_(omp_get_max_threads()) {
  omp_set_num_threads(1);
}

OneThreadBlas::~OneThreadBlas() {
  omp_set_num_threads(team_);
}

SupernodalPlan supernodal_plan(const cholmod_factor& L, const cholmod_sparse& A,
                               const std::vector<int>& source) {
  SupernodalPlan p;
  p.n = static_cast<long long>(L.n);
  p.supernodes = static_cast<int>(L.nsuper);
  const auto copy = [](const void* from, size_t count) {
    const auto* v = static_cast<const SuiteSparse_long*>(from);
    return std::vector<long long>(v, v + count);
  };
  p.first_col = copy(L.super, L.nsuper + 1);
  p.row_start = copy(L.pi, L.nsuper + 1);
  p.value_start = copy(L.px, L.nsuper + 1);
  p.rows = copy(L.s, L.ssize);
  std::vector<int> super_of(p.n);
  for (int j = 0; j < p.supernodes; j++)
    std::fill(super_of.begin() + p.first_col[j], super_of.begin() + p.first_col[j + 1], j);
  place_entries(p, L, A, source, super_of);
  list_updates(p, super_of);
  cut_subtrees(p, super_of);
  p.below_start.assign(p.supernodes + 1, 0);
  for (int j = 0; j < p.supernodes; j++) {
    const Panel s = panel_of(p, j, nullptr);
    p.below_start[j + 1] = p.below_start[j] + s.m - s.w;
  }
  return p;
}

long long supernodal_factorise(const SupernodalPlan& p, const double* values, cholmod_factor& L) {
  double* x = static_cast<double*>(L.x);
  const OneThreadBlas one_thread;
  std::atomic<long long> failed{p.n};
  WorkSpaces spaces(p.n);
  const auto fail_at = [&](long long column) {
    long long seen = failed.load();
    while (column < seen && !failed.compare_exchange_weak(seen, column)) {
    }
  };
  // A failure in one subtree leaves the others to go on: the first failing column in the
  // factor's order is then the one the serial factorisation meets first.
  double subtree_work = 0;
  for (size_t t = 0; t < p.subtree_root.size(); t++)
    for (int j = p.subtree_first[t]; j <= p.subtree_root[t]; j++) subtree_work += p.work[j];
  const long long subtrees = static_cast<long long>(p.subtree_root.size());
  parallel_chunks(subtrees, 1, work_threads(subtree_work, kMultiplyAddGrain, subtrees),
                  [&](long long lo, long long hi) {
                    WorkSpace& space = spaces.take();
                    for (long long t = lo; t < hi; t++)
                      for (int j = p.subtree_first[t]; j <= p.subtree_root[t]; j++) {
                        if (p.first_col[j] >= failed.load()) break;
                        const long long bad = factor_supernode(p, j, values, x, space, false);
                        if (bad >= 0) fail_at(bad);
                      }
                    spaces.give(space);
                  });
  WorkSpace& space = spaces.take();
  for (int j : p.above) {
    if (p.first_col[j] >= failed.load()) break;
    const long long bad = factor_supernode(p, j, values, x, space, true);
    if (bad >= 0) fail_at(bad);
  }
  L.minor = static_cast<size_t>(failed.load());
  return failed.load();
}

}  // namespace quarzel
