#include <algorithm>
#include <vector>

#include "model/loop_threads.h"
#include "solver/supernodal_factor.h"
#include "solver/supernodal_panel.h"

namespace quarzel {

namespace {

using Update = SupernodalPlan::Update;

// y = alpha op(A) x + beta y for A (m x n, leading dimension lda), op A or A^T by `t`.
void gemv(const char* t, int m, int n, double alpha, const double* a, int lda, const double* x,
          double beta, double* y) {
  const int one = 1;
  dgemv_(t, &m, &n, &alpha, a, &lda, x, &one, &beta, y, &one);
}

// f(i) for i < count on up to `threads` threads.
template <class F>
void each(long long count, int threads, const F& f) {
  parallel_for(count, 1, threads, f);
}

int step_threads(bool parallel, double values, long long tasks) {
  return parallel ? work_threads(values, kValueGrain, tasks) : 1;
}

// Supernode j of L y = c (y in the factor's order holds c and becomes y): its columns minus what
// its descendants give them (kept in `given`), in ascending order of the descendants, by tiles
// of its columns; then its diagonal block solved block by block, each block's product with the
// rows below it within the block by tiles; then what it gives its ancestors, the product of its
// rows below the diagonal block with its unknowns, by tiles of those rows.
void forward_supernode(const SupernodalPlan& p, int j, const double* Lx, double* y, double* given,
                       bool parallel) {
  const Panel s = panel_of(p, j, const_cast<double*>(Lx));
  const long long k1 = p.first_col[j];
  double* yj = y + k1;
  const int tiles = tiles_of(s.w);
  const double gathered =
      static_cast<double>(p.update_start[j + 1] - p.update_start[j]) * kTileRows;
  each(tiles, step_threads(parallel, gathered, tiles), [&](long long t) {
    const long long a = t * kTileRows, b = std::min<long long>(a + kTileRows, s.w);
    for (long long u = p.update_start[j]; u < p.update_start[j + 1]; u++) {
      const Update& up = p.updates[u];
      const Panel d = panel_of(p, up.from, nullptr);
      const auto column = [&](long long q) { return d.rows[q] - k1; };
      const long long q1 = first_at_least(up.first, up.last, a, column);
      const long long q2 = first_at_least(q1, up.last, b, column);
      const double* from = given + p.below_start[up.from] - d.w;
      for (long long q = q1; q < q2; q++) yj[column(q)] -= from[q];
    }
  });
  const int one = 1;
  for (int b0 = 0; b0 < s.w; b0 += kBlockColumns) {
    const int wb = std::min(kBlockColumns, s.w - b0);
    const double* block = s.x + static_cast<size_t>(b0) * s.m;
    dtrsv_("L", "N", "N", &wb, block + b0, &s.m, yj + b0, &one);
    const double after = s.w - b0 - wb;
    each(tiles, step_threads(parallel, after * wb, tiles), [&](long long t) {
      const int r0 = std::max(static_cast<int>(t) * kTileRows, b0 + wb);
      const int r1 = std::min(static_cast<int>(t) * kTileRows + kTileRows, s.w);
      if (r0 < r1) gemv("N", r1 - r0, wb, -1.0, block + r0, s.m, yj + b0, 1.0, yj + r0);
    });
  }
  const int below = s.m - s.w, below_tiles = tiles_of(below);
  double* gives = given + p.below_start[j];
  each(below_tiles, step_threads(parallel, static_cast<double>(below) * s.w, below_tiles),
       [&](long long t) {
         const int r0 = static_cast<int>(t) * kTileRows, r1 = std::min(r0 + kTileRows, below);
         gemv("N", r1 - r0, s.w, 1.0, s.x + s.w + r0, s.m, yj, 0.0, gives + r0);
       });
}

// Supernode j of L^T x = y (x in the factor's order holds y and becomes x): its columns minus
// the products of its rows below the diagonal block with the unknowns there, which its
// ancestors have solved, by tiles of its columns; then its diagonal block solved from the last
// block up, each block minus the products of the rows below it within the block, summed tile by
// tile in ascending order.
void backward_supernode(const SupernodalPlan& p, int j, const double* Lx, double* x,
                        bool parallel) {
  const Panel s = panel_of(p, j, const_cast<double*>(Lx));
  double* xj = x + p.first_col[j];
  const int tiles = tiles_of(s.w), below = s.m - s.w;
  if (below > 0) {
    std::vector<double> xb(below);
    for (int i = 0; i < below; i++) xb[i] = x[s.rows[s.w + i]];
    each(tiles, step_threads(parallel, static_cast<double>(below) * s.w, tiles), [&](long long t) {
      const int a = static_cast<int>(t) * kTileRows, b = std::min(a + kTileRows, s.w);
      gemv("T", below, b - a, -1.0, s.x + static_cast<size_t>(a) * s.m + s.w, s.m, xb.data(), 1.0,
           xj + a);
    });
  }
  std::vector<double> partial(static_cast<size_t>(tiles) * kBlockColumns);
  const int one = 1;
  for (int b0 = (s.w - 1) / kBlockColumns * kBlockColumns; b0 >= 0; b0 -= kBlockColumns) {
    const int wb = std::min(kBlockColumns, s.w - b0);
    const double* block = s.x + static_cast<size_t>(b0) * s.m;
    const double after = s.w - b0 - wb;
    const int first_tile = (b0 + wb) / kTileRows;
    each(tiles - first_tile, step_threads(parallel, after * wb, tiles - first_tile),
         [&](long long k) {
           const int t = first_tile + static_cast<int>(k);
           const int r0 = std::max(t * kTileRows, b0 + wb),
                     r1 = std::min(t * kTileRows + kTileRows, s.w);
           if (r0 < r1)
             gemv("T", r1 - r0, wb, 1.0, block + r0, s.m, xj + r0, 0.0,
                  &partial[static_cast<size_t>(t) * kBlockColumns]);
         });
    for (int t = first_tile; t < tiles; t++) {
      if (std::max(t * kTileRows, b0 + wb) >= std::min(t * kTileRows + kTileRows, s.w)) continue;
      const double* sum = &partial[static_cast<size_t>(t) * kBlockColumns];
      for (int c = 0; c < wb; c++) xj[b0 + c] -= sum[c];
    }
    dtrsv_("L", "T", "N", &wb, block + b0, &s.m, xj + b0, &one);
  }
}

// Values of the subtrees' supernodes: what their passes read.
double subtree_values(const SupernodalPlan& p) {
  double values = 0;
  for (size_t t = 0; t < p.subtree_root.size(); t++)
    values += static_cast<double>(p.value_start[p.subtree_root[t] + 1] -
                                  p.value_start[p.subtree_first[t]]);
  return values;
}

// The forward pass: the subtrees side by side, then the supernodes above them in order.
void forward_pass(const SupernodalPlan& p, const double* Lx, double* y, double* given) {
  const long long subtrees = static_cast<long long>(p.subtree_root.size());
  each(subtrees, work_threads(subtree_values(p), kValueGrain, subtrees), [&](long long t) {
    for (int j = p.subtree_first[t]; j <= p.subtree_root[t]; j++)
      forward_supernode(p, j, Lx, y, given, false);
  });
  for (int j : p.above) forward_supernode(p, j, Lx, y, given, true);
}

// The backward pass: the supernodes above the subtrees from the last, then the subtrees side by
// side, each from its root.
void backward_pass(const SupernodalPlan& p, const double* Lx, double* x) {
  for (auto j = p.above.rbegin(); j != p.above.rend(); ++j) backward_supernode(p, *j, Lx, x, true);
  const long long subtrees = static_cast<long long>(p.subtree_root.size());
  each(subtrees, work_threads(subtree_values(p), kValueGrain, subtrees), [&](long long t) {
    for (int j = p.subtree_root[t]; j >= p.subtree_first[t]; j--)
      backward_supernode(p, j, Lx, x, false);
  });
}

}  // namespace

void supernodal_solve(const SupernodalPlan& p, const cholmod_factor& L, double* x, const double* b,
                      std::vector<double>& work) {
  const OneThreadBlas one_thread;
  const auto* perm = static_cast<const SuiteSparse_long*>(L.Perm);
  const auto* Lx = static_cast<const double*>(L.x);
  work.resize(static_cast<size_t>(p.n + p.below_start[p.supernodes]));
  double* z = work.data();
  for (long long k = 0; k < p.n; k++) z[k] = b[perm[k]];
  forward_pass(p, Lx, z, z + p.n);
  backward_pass(p, Lx, z);
  for (long long k = 0; k < p.n; k++) x[perm[k]] = z[k];
}

void supernodal_backward_solve(const SupernodalPlan& p, const cholmod_factor& L, double* x,
                               const double* y, std::vector<double>& work) {
  const OneThreadBlas one_thread;
  const auto* perm = static_cast<const SuiteSparse_long*>(L.Perm);
  work.assign(y, y + p.n);
  backward_pass(p, static_cast<const double*>(L.x), work.data());
  for (long long k = 0; k < p.n; k++) x[perm[k]] = work[k];
}

}  // namespace quarzel
