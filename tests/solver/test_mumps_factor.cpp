// MUMPS in one process, the matrix handed in from rank 0's compressed rows, against an independent
// dense elimination and dense eigenvalues: solutions of positive definite and indefinite
// matrices, the negative pivots (the inertia the Sturm check reads), and the failure at the null
// pivot of a singular matrix.
#include <tnt_array2d.h>
#include <jama_eig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/settings.h"
#include "solver/direct_factor.h"
#include "solver/skyline.h"
#include "sparse_fixtures.h"

namespace {

using namespace quarzel;
using quarzel_test::DenseMatrix;

struct Factored {
  CompressedRows rows;
  std::vector<double> values;
  DirectFactor f;
  LdlResult result;
};

// A's MUMPS factor; the console lines are dropped.
void factorise(const DenseMatrix& A, double pivot_tolerance, Factored& out) {
  out.rows = quarzel_test::rows_from_dense(A, out.values);
  std::strcpy(SOLVER, "MUMPS");
  MEMORY_SIZE = 1e6;
  N_THREADS = 1;
  skyline_profile(out.f.sky, out.rows, A.n);
  testing::internal::CaptureStdout();
  choose_factor_method(out.f, out.rows, A.n, FactorUse{});
  out.result = factor_direct(out.f, out.values, out.rows, pivot_tolerance);
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  std::strcpy(SOLVER, "SKYLINE");
}

int negative_eigenvalues(const DenseMatrix& A) {
  TNT::Array2D<double> a(A.n, A.n);
  for (int i = 0; i < A.n; i++)
    for (int j = 0; j < A.n; j++) a[i][j] = A.at(i, j);
  JAMA::Eigenvalue<double> eig(a);
  TNT::Array1D<double> d;
  eig.getRealEigenvalues(d);
  int count = 0;
  for (int i = 0; i < A.n; i++) count += d[i] < 0;
  return count;
}

double largest(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

struct ShiftCase {
  const char* name;
  double shift;  // taken from every diagonal entry: inside the spectrum it makes A indefinite
};

class MumpsSolve : public testing::TestWithParam<ShiftCase> {};

TEST_P(MumpsSolve, MatchesDenseEliminationAndInertia) {
  DenseMatrix A = quarzel_test::node_banded_spd(40, 5, 0.5, 11u);
  for (int i = 0; i < A.n; i++) A.at(i, i) -= GetParam().shift;
  Factored fa;
  factorise(A, 0.0, fa);
  ASSERT_TRUE(fa.result.ok);
  EXPECT_EQ(fa.f.method, FactorMethod::mumps);
  const int below = negative_eigenvalues(A);
  EXPECT_EQ(fa.f.negative_pivots, below);
  EXPECT_EQ(below > 0, GetParam().shift > 0);

  const int q = 3;
  std::vector<double> B(static_cast<size_t>(A.n) * q), X(B.size());
  for (size_t k = 0; k < B.size(); k++) B[k] = std::sin(0.37 * k) + 0.2;
  ASSERT_TRUE(solve_direct_columns(fa.f, X.data(), B.data(), q));
  for (int j = 0; j < q; j++) {
    const std::vector<double> b(B.begin() + j * A.n, B.begin() + (j + 1) * A.n);
    const std::vector<double> x(X.begin() + j * A.n, X.begin() + (j + 1) * A.n);
    const std::vector<double> exact = quarzel_test::dense_solve(A, b);
    EXPECT_LT(quarzel_test::max_abs_diff(x, exact), 1e-11 * largest(exact)) << "column " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, MumpsSolve,
    testing::Values(ShiftCase{"PositiveDefinite", 0.0}, ShiftCase{"LowSpectrum", 4.0},
                    ShiftCase{"MidSpectrum", 6.0}, ShiftCase{"HighSpectrum", 9.0}),
    [](const testing::TestParamInfo<ShiftCase>& test) { return std::string(test.param.name); });

// A chain of springs held nowhere can move as a whole: the factor of its stiffness fails at a
// null pivot and names one of its equations.
TEST(MumpsFactor, SingularMatrixFailsAtANullPivot) {
  const int n = 30;
  DenseMatrix A{n, std::vector<double>(static_cast<size_t>(n) * n, 0.0)};
  for (int i = 0; i + 1 < n; i++) {
    const double k = 1e10 * (1.0 + 0.1 * std::sin(i));
    A.at(i, i) += k;
    A.at(i + 1, i + 1) += k;
    A.at(i, i + 1) -= k;
    A.at(i + 1, i) -= k;
  }
  Factored fa;
  factorise(A, STATIC_PIVOT_TOLERANCE, fa);
  EXPECT_FALSE(fa.result.ok);
  EXPECT_GE(fa.result.bad_row, 0);
  EXPECT_LT(fa.result.bad_row, n);
}

}  // namespace
