// The numeric supernodal Cholesky factorisation L L^T = P A P^T into the pattern of a symbolic
// CHOLMOD factor and the solutions with it, its supernodes on the loop pool: the subtrees of the
// elimination tree side by side, then the supernodes above them one at a time, cut into tiles of
// rows. Every tile is a one-thread BLAS call of a size the plan fixes, and every entry takes its
// updates in ascending order of the supernodes they come from, so any thread count and schedule
// give the same bits.
#pragma once

#include <suitesparse/cholmod.h>

#include <vector>

namespace quarzel {

// What the factorisations of one pattern share: the pattern (copied from the symbolic factor),
// where each matrix value goes, which supernodes update which, and the subtrees.
struct SupernodalPlan {
  long long n = 0;
  int supernodes = 0;
  // Supernode j: columns first_col[j] ... first_col[j + 1] - 1, its rows (ascending, its own
  // columns first) rows[row_start[j] ...], its values (column-major) from value_start[j].
  std::vector<long long> first_col, row_start, value_start, rows;
  // Matrix entry k goes to factor position place[k] from value position source[k]; those of
  // supernode j are entries entry_start[j] ... entry_start[j + 1] - 1, by ascending row.
  std::vector<long long> place, entry_start;
  std::vector<int> source;
  // Supernode `from` updates j with its rows first ... (its rows from `first` on lie in j, and
  // those before `last` are j's columns); j's updates are updates[update_start[j] ...], by
  // ascending `from`.
  struct Update {
    int from;
    int first, last;
  };
  std::vector<Update> updates;
  std::vector<long long> update_start;
  // Multiply-adds of each supernode: the updates it receives and its own factorisation.
  std::vector<double> work;
  // Subtrees factorised side by side (supernodes subtree_first[t] ... subtree_root[t]); the
  // supernodes of no subtree follow in ascending order.
  std::vector<int> subtree_first, subtree_root, above;
  // What supernode j gives its ancestors in a forward solution (its rows below its diagonal
  // block) lies at below_start[j] of the pass's values.
  std::vector<long long> below_start;
  // Values of the update products a supernode computes side by side before it subtracts them
  // (64 MB; a larger product alone): what they hold changes no bit.
  long long group_values = 1LL << 23;
};

// The plan of the symbolic supernodal factor L of the symmetric matrix whose upper triangle A
// holds by columns (its values are not read): A's stored entry k has its value at position
// source[k] of the value arrays the factorisations take.
SupernodalPlan supernodal_plan(const cholmod_factor& L, const cholmod_sparse& A,
                               const std::vector<int>& source);

// Factorises the matrix whose values are `values` (positions as the plan's source) into L, a
// numeric supernodal factor of the plan's pattern. Returns the first column (in the factor's
// order) whose leading minor is not positive definite, or n when there is none; L->minor is set
// to it.
long long supernodal_factorise(const SupernodalPlan& plan, const double* values, cholmod_factor& L);

// x = A^-1 b = P^T L^-T L^-1 P b with a factor L that supernodal_factorise made: in the forward
// pass each supernode takes what its descendants give its columns, in ascending order, in the
// backward pass what its ancestors give, the subtrees side by side and the supernodes above
// them by tiles, as in the factorisation: the same bits on any thread count. x and b may not
// overlap; `work` is resized to hold the pass's values and may be kept for the next solution.
void supernodal_solve(const SupernodalPlan& plan, const cholmod_factor& L, double* x,
                      const double* b, std::vector<double>& work);

// x = P^T L^-T y: the backward pass alone, which solves W^T x = y for W = P^T L.
void supernodal_backward_solve(const SupernodalPlan& plan, const cholmod_factor& L, double* x,
                               const double* y, std::vector<double>& work);

}  // namespace quarzel
