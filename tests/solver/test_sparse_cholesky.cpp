// The sparse Cholesky path against an independent dense elimination: solutions of positive
// definite and indefinite matrices, the failure on a singular one, and the solution with the
// mass factor W (M = W W^T).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/sparse_cholesky.h"
#include "sparse_fixtures.h"

namespace {

using namespace quarzel;
using quarzel_test::DenseMatrix;

struct Analysed {
  CompressedRows rows;
  std::vector<double> values;
  SparseCholeskyPtr s;
  SparseEstimate estimate;
};

Analysed analyse(const DenseMatrix& A) {
  Analysed a;
  a.rows = quarzel_test::rows_from_dense(A, a.values);
  a.s = sparse_analyse(a.rows, A.n, a.estimate);
  return a;
}

std::vector<double> column(const DenseMatrix& A, const std::vector<double>& x) {
  std::vector<double> y(A.n, 0.0);
  for (int i = 0; i < A.n; i++)
    for (int j = 0; j < A.n; j++) y[i] += A.at(i, j) * x[j];
  return y;
}

double largest(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

struct SolveCase {
  const char* name;
  double shift;  // subtracted from the diagonal: a large one makes the matrix indefinite
  bool expect_ldl;
};

class SparseSolve : public testing::TestWithParam<SolveCase> {};

// Three right-hand sides at once give the dense solutions; an indefinite matrix (every seventh
// diagonal lowered far below zero) is refactorised as LDL^T and its negative pivots counted.
TEST_P(SparseSolve, MatchesDenseElimination) {
  const SolveCase c = GetParam();
  DenseMatrix A = quarzel_test::node_banded_spd(40, 5, 0.5, 11u);
  for (int i = 0; i < A.n; i++) A.at(i, i) -= c.shift * (i % 7 == 0 ? 1.0 : 0.0);
  Analysed a = analyse(A);
  ASSERT_NE(a.s, nullptr);
  EXPECT_GT(a.estimate.entries, 0);
  testing::internal::CaptureStdout();
  const SparseFactorResult r = sparse_factorise(*a.s, a.values, 0.0);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(out.find("LDL^T") != std::string::npos, c.expect_ldl) << out;
  EXPECT_EQ(r.negative_pivots > 0, c.expect_ldl);

  const int q = 3;
  std::vector<double> B(static_cast<size_t>(A.n) * q), X(B.size());
  for (size_t k = 0; k < B.size(); k++) B[k] = std::sin(0.37 * k) + 0.2;
  ASSERT_TRUE(sparse_solve(*a.s, X.data(), B.data(), q));
  for (int j = 0; j < q; j++) {
    const std::vector<double> b(B.begin() + j * A.n, B.begin() + (j + 1) * A.n);
    const std::vector<double> x(X.begin() + j * A.n, X.begin() + (j + 1) * A.n);
    const std::vector<double> exact = quarzel_test::dense_solve(A, b);
    EXPECT_LT(quarzel_test::max_abs_diff(x, exact), 1e-11 * largest(exact)) << "column " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Matrices, SparseSolve,
                         testing::Values(SolveCase{"positive_definite", 0.0, false},
                                         SolveCase{"indefinite", 1e3, true}),
                         [](const testing::TestParamInfo<SolveCase>& test) {
                           return test.param.name;
                         });

// Two equal rows and columns: the second pivot vanishes against its diagonal and is named.
TEST(SparseCholesky, SingularMatrixNamesItsEquation) {
  DenseMatrix A{3, {2, 2, 0, 2, 2, 0, 0, 0, 1}};
  Analysed a = analyse(A);
  ASSERT_NE(a.s, nullptr);
  testing::internal::CaptureStdout();
  const SparseFactorResult r = sparse_factorise(*a.s, a.values, 1e-11);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.bad_row == 0 || r.bad_row == 1) << r.bad_row;
}

// x = W^-T y with M = W W^T keeps every inner product: x_a^T M x_b = y_a . y_b for any y_a, y_b
// (with M from the dense matrix, not from the factor). This is what makes the Lanczos start vector
// W^-T q_0 the image of q_0 in the mass inner product.
TEST(SparseCholesky, MassFactorSolveKeepsInnerProducts) {
  const DenseMatrix M = quarzel_test::node_banded_spd(30, 4, 0.6, 5u);
  Analysed a = analyse(M);
  ASSERT_NE(a.s, nullptr);
  ASSERT_TRUE(sparse_mass_factor(*a.s, a.values));
  const int n = M.n;
  std::vector<std::vector<double>> y(3, std::vector<double>(n)), x(3, std::vector<double>(n));
  for (int i = 0; i < n; i++) {
    y[0][i] = 1.0;
    y[1][i] = std::cos(0.21 * i) - 0.3;
    y[2][i] = std::sin(0.53 * i);
  }
  for (int k = 0; k < 3; k++) ASSERT_TRUE(sparse_mass_Wt_solve(*a.s, x[k].data(), y[k].data()));
  for (int k = 0; k < 3; k++)
    for (int l = 0; l <= k; l++) {
      const std::vector<double> Mx = column(M, x[l]);
      double xMx = 0.0, yy = 0.0;
      for (int i = 0; i < n; i++) {
        xMx += x[k][i] * Mx[i];
        yy += y[k][i] * y[l][i];
      }
      EXPECT_NEAR(xMx, yy, 1e-12 * n) << k << ", " << l;
    }
  sparse_release_mass(*a.s);
}

TEST(SparseCholesky, MassNotPositiveDefiniteIsReported) {
  DenseMatrix M = quarzel_test::node_banded_spd(10, 3, 0.5, 2u);
  M.at(4, 4) = -1.0;
  Analysed a = analyse(M);
  ASSERT_NE(a.s, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sparse_mass_factor(*a.s, a.values));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[M] is not positive define at"),
            std::string::npos);
}

}  // namespace
