// The supernodal factorisation and solution on the loop pool: CHOLMOD's own factorisation of the
// same analysis as the peer and the residual of the solution, the same bits on any thread count,
// under load and however the update products are grouped, and the first failing column of a
// matrix that is not positive definite.
#include <gtest/gtest.h>
#include <suitesparse/cholmod.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/busy_loop.h"
#include "model/loop_threads.h"
#include "model/settings.h"
#include "solver/supernodal_factor.h"
#include "sparse_fixtures.h"

namespace {

using namespace quarzel;

// A symmetric matrix (compressed rows, both triangles) as CHOLMOD's upper triangle by columns,
// with its supernodal analysis in CHOLMOD's default ordering.
class Analysed {
 public:
  Analysed(const CompressedRows& rows, int n) {
    cholmod_l_start(&c_);
    c_.print = 0;
    c_.supernodal = CHOLMOD_SUPERNODAL;
    size_t nnz = 0;
    for (int j = 0; j < n; j++)
      for (int k = rows.row_start[j]; k < rows.row_start[j] + rows.row_len[j]; k++)
        nnz += rows.cols[k] <= j;
    A_ = cholmod_l_allocate_sparse(n, n, nnz, 1, 1, 1, CHOLMOD_REAL, &c_);
    auto* p = static_cast<SuiteSparse_long*>(A_->p);
    auto* idx = static_cast<SuiteSparse_long*>(A_->i);
    size_t at = 0;
    for (int j = 0; j < n; j++) {
      p[j] = static_cast<SuiteSparse_long>(at);
      for (int k = rows.row_start[j]; k < rows.row_start[j] + rows.row_len[j]; k++)
        if (rows.cols[k] <= j) {
          idx[at++] = rows.cols[k];
          source_.push_back(k);
        }
    }
    p[n] = static_cast<SuiteSparse_long>(at);
    L_ = cholmod_l_analyze(A_, &c_);
  }
  ~Analysed() {
    cholmod_l_free_factor(&L_, &c_);
    cholmod_l_free_sparse(&A_, &c_);
    cholmod_l_finish(&c_);
  }
  Analysed(const Analysed&) = delete;
  Analysed& operator=(const Analysed&) = delete;

  // The factor's values by supernodal_factorise, and its failing column; with b, the solution
  // of A x = b with the factor in x.
  std::vector<double> factor(const std::vector<double>& values, long long group_values,
                             long long& minor, const std::vector<double>& b = {},
                             std::vector<double>* x = nullptr) {
    SupernodalPlan plan = supernodal_plan(*L_, *A_, source_);
    plan.group_values = group_values;
    cholmod_factor* F = cholmod_l_copy_factor(L_, &c_);
    cholmod_l_change_factor(CHOLMOD_REAL, 1, 1, 1, 1, F, &c_);
    minor = supernodal_factorise(plan, values.data(), *F);
    EXPECT_EQ(F->minor, static_cast<size_t>(minor));
    if (x != nullptr) {
      std::vector<double> work;
      x->assign(b.size(), 0.0);
      supernodal_solve(plan, *F, x->data(), b.data(), work);
    }
    const auto* v = static_cast<const double*>(F->x);
    std::vector<double> out(v, v + F->xsize);
    cholmod_l_free_factor(&F, &c_);
    return out;
  }

  // The same by CHOLMOD's own supernodal factorisation.
  std::vector<double> peer_factor(const std::vector<double>& values, long long& minor) {
    auto* ax = static_cast<double*>(A_->x);
    for (size_t k = 0; k < source_.size(); k++) ax[k] = values[source_[k]];
    cholmod_factor* F = cholmod_l_copy_factor(L_, &c_);
    cholmod_l_factorize(A_, F, &c_);
    minor = static_cast<long long>(F->minor);
    const auto* x = static_cast<const double*>(F->x);
    std::vector<double> out(x, x + F->xsize);
    cholmod_l_free_factor(&F, &c_);
    return out;
  }

  int supernodes() const { return static_cast<int>(L_->nsuper); }
  long long widest() const {
    const auto* super = static_cast<const SuiteSparse_long*>(L_->super);
    long long w = 0;
    for (size_t j = 0; j < L_->nsuper; j++) w = std::max<long long>(w, super[j + 1] - super[j]);
    return w;
  }

 private:
  cholmod_common c_;
  cholmod_sparse* A_ = nullptr;
  cholmod_factor* L_ = nullptr;
  std::vector<int> source_;
};

struct Matrix {
  const char* name;
  CompressedRows rows;
  std::vector<double> values;
  int n;
};

std::vector<Matrix> matrices() {
  std::vector<Matrix> m;
  Matrix grid{"grid 10 x 10 x 10 nodes", {}, {}, 3000};
  grid.rows = quarzel_test::grid_spd(10, 10, 10, grid.values);
  m.push_back(std::move(grid));
  // One dense supernode of 600 columns: five tiles of rows and five blocks of columns.
  Matrix dense{"dense 600", {}, {}, 600};
  dense.rows =
      quarzel_test::rows_from_dense(quarzel_test::node_banded_spd(200, 200, 1.0, 7u), dense.values);
  m.push_back(std::move(dense));
  return m;
}

double largest(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A x computed from the compressed rows, independently of the factor.
std::vector<double> product(const Matrix& m, const std::vector<double>& x) {
  std::vector<double> y(m.n, 0.0);
  for (int i = 0; i < m.n; i++)
    for (int k = m.rows.row_start[i]; k < m.rows.row_start[i] + m.rows.row_len[i]; k++)
      y[i] += m.values[k] * x[m.rows.cols[k]];
  return y;
}

// CHOLMOD's own factor of the same analysis agrees to 1e-13 of the largest entry and the
// solution's residual is at rounding level; 1, 2, 3 and 5 threads (every step split, two busy
// loops taking cores) and products grouped one by one give the one-thread bits of both.
TEST(SupernodalFactor, AgreesWithCholmodAndGivesTheSameBitsOnAnyThreads) {
  const int saved = N_THREADS;
  for (const Matrix& m : matrices()) {
    Analysed a(m.rows, m.n);
    ASSERT_GT(a.widest(), 128) << m.name;  // several tiles and blocks
    std::vector<double> b(m.n), x_one, x;
    for (int i = 0; i < m.n; i++) b[i] = std::cos(0.37 * i) + 0.2;
    long long minor = 0, peer_minor = 0;
    N_THREADS = 1;
    const std::vector<double> one = a.factor(m.values, 1LL << 23, minor, b, &x_one);
    EXPECT_LE(quarzel_test::max_abs_diff(product(m, x_one), b), 1e-12 * largest(b)) << m.name;
    const std::vector<double> peer = a.peer_factor(m.values, peer_minor);
    EXPECT_EQ(minor, m.n) << m.name;
    EXPECT_EQ(peer_minor, m.n) << m.name;
    ASSERT_EQ(one.size(), peer.size());
    EXPECT_LE(quarzel_test::max_abs_diff(one, peer), 1e-13 * largest(peer)) << m.name;
    quarzel_test::BusyLoops busy(2);
    loop_grain = 1;
    for (int threads : {1, 2, 3, 5})
      for (long long group : {1LL << 23, 1LL}) {
        N_THREADS = threads;
        const std::vector<double> many = a.factor(m.values, group, minor, b, &x);
        EXPECT_EQ(minor, m.n);
        EXPECT_TRUE(same_bits(many, one)) << m.name << ", " << threads << " threads, " << group;
        EXPECT_TRUE(same_bits(x, x_one)) << m.name << ", " << threads << " threads, " << group;
      }
    loop_grain = 0;
  }
  N_THREADS = saved;
}

// A negative diagonal entry makes the matrix indefinite: the factorisation stops at the first
// column CHOLMOD's own stops at, on any thread count (the subtrees factorised side by side
// fail in an order of their own).
TEST(SupernodalFactor, FirstFailingColumnOnAnyThreads) {
  const int saved = N_THREADS;
  Matrix m = std::move(matrices()[0]);
  for (int row : {5, 1500, 2999}) {
    std::vector<double> values = m.values;
    values[m.rows.diag_pos[row]] = -1.0;
    values[m.rows.diag_pos[(row * 7 + 11) % m.n]] = -2.0;
    Analysed a(m.rows, m.n);
    long long peer = 0;
    a.peer_factor(values, peer);
    ASSERT_LT(peer, m.n);
    quarzel_test::BusyLoops busy(2);
    loop_grain = 1;
    for (int threads : {1, 3, 5}) {
      N_THREADS = threads;
      long long minor = 0;
      a.factor(values, 1LL << 23, minor);
      EXPECT_EQ(minor, peer) << row << ", " << threads << " threads";
    }
    loop_grain = 0;
  }
  N_THREADS = saved;
}

}  // namespace
