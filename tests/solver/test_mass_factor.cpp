#include <tnt_array1d.h>
#include <tnt_array2d.h>
#include <tnt_math_utils.h>
#include <jama_cholesky.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "common/scoped_work_dir.h"
#include "solver/mass_factor.h"
#include "solver/vector_kernels.h"
#include "test_eigen_matrices.h"

namespace {

using namespace quarzel;

struct Factored {
  eigen_test::SparsePair p;
  SkylineProfile sky;
  SkylineBlocks blocks;
};

// Profile and blocks of A; several_blocks shrinks the memory budget so the factor is cut.
Factored profile_of(const std::vector<double>& A, int n, int band, bool several_blocks) {
  Factored f;
  f.p = eigen_test::from_dense(A, A, n);
  MEMORY_SIZE = several_blocks ? 0.0 : 1e6;
  DIV_MEMORY_SIZE = 1;
  skyline_profile(f.sky, f.p.rows, n);
  divide_L_blocks(f.sky, DIV_MEMORY_SIZE, band, f.blocks);
  return f;
}

// Dense W read back column by column through W_mult on unit vectors.
std::vector<double> dense_W(const Factored& f) {
  const int n = f.p.n;
  std::vector<double> W(static_cast<size_t>(n) * n), e(n, 0.0), col(n);
  for (int j = 0; j < n; j++) {
    e[j] = 1.0;
    EXPECT_TRUE(W_mult(col.data(), e.data(), f.sky, f.blocks));
    for (int i = 0; i < n; i++) W[i * n + j] = col[i];
    e[j] = 0.0;
  }
  return W;
}

// The whole skyline of W, its block files read one after the other.
std::vector<double> read_W(const Factored& f) {
  std::vector<double> W(f.sky.Ls_num);
  for (int b = 0; b < f.blocks.count; b++) {
    FILE* file = std::fopen(wtemp_file_name(b).c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) break;
    const size_t n = f.blocks.start_pos[b + 1] - f.blocks.start_pos[b];
    EXPECT_EQ(std::fread(W.data() + f.blocks.start_pos[b], 8, n, file), n);
    std::fclose(file);
  }
  return W;
}

struct MassCase {
  const char* name;
  int n;
  int band;
  bool several_blocks;
  bool diagonal;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const MassCase& c, std::ostream* os) {
  *os << c.name;
}

class MassFactorCases : public testing::TestWithParam<MassCase> {};

// W must be the unique Cholesky factor of M (JAMA's, computed in core), written in `count` files.
TEST_P(MassFactorCases, EqualsInCoreCholeskyAndWritesEveryBlock) {
  const MassCase c = GetParam();
  quarzel_test::ScopedWorkDir dir;
  std::vector<double> A = eigen_test::random_banded_spd(c.n, c.band, 7u + c.n);
  if (c.diagonal)
    for (int i = 0; i < c.n; i++)
      for (int j = 0; j < c.n; j++)
        if (i != j) A[i * c.n + j] = 0.0;
  Factored f = profile_of(A, c.n, c.band, c.several_blocks);
  if (c.several_blocks) {
    EXPECT_GT(f.blocks.count, 2);
  }
  testing::internal::CaptureStdout();
  const bool ok = my_WWsky_HD_Msky(f.p.M, f.p.rows, f.sky, f.blocks);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(out.find("not positive"), std::string::npos);
  EXPECT_EQ(out.rfind("my_WWsky_HD_Msky\n  WW M_sparse\n    Ws_num=", 0), 0u);
  EXPECT_NE(out.find("   WW M_sparse complete\n"), std::string::npos);
  EXPECT_NE(out.find("    log/Wtemp_0.txt, n="), std::string::npos);
  // A block is written during the factorisation (with its carried part " n2=") as soon as a later
  // block follows the next one; a single block is written only at the end.
  if (f.blocks.count == 1) {
    EXPECT_EQ(out.find(" n2="), std::string::npos);
  }
  if (f.blocks.count > 2) {
    EXPECT_NE(out.find(" n2="), std::string::npos);
  }

  for (int b = 0; b < f.blocks.count; b++) {
    const std::string name = wtemp_file_name(b);
    ASSERT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_EQ(std::filesystem::file_size(name),
              8u * (f.blocks.start_pos[b + 1] - f.blocks.start_pos[b]));
  }

  TNT::Array2D<double> At(c.n, c.n);
  for (int i = 0; i < c.n; i++)
    for (int j = 0; j < c.n; j++) At[i][j] = A[i * c.n + j];
  JAMA::Cholesky<double> chol(At);
  ASSERT_TRUE(chol.is_spd());
  const TNT::Array2D<double> L = chol.getL();
  const std::vector<double> W = dense_W(f);
  for (int i = 0; i < c.n; i++)
    for (int j = 0; j < c.n; j++)
      EXPECT_NEAR(W[i * c.n + j], L[i][j], 1e-12 * std::fabs(L[i][i])) << i << "," << j;
}

INSTANTIATE_TEST_SUITE_P(Profiles, MassFactorCases,
                         testing::Values(MassCase{"one_block", 60, 9, false, false},
                                         MassCase{"several_blocks", 200, 8, true, false},
                                         MassCase{"diagonal", 40, 0, false, true},
                                         MassCase{"diagonal_blocks", 80, 0, true, true}),
                         [](const testing::TestParamInfo<MassCase>& test) {
                           return test.param.name;
                         });

// Wt_solve undoes Wt_mult_add, and W_mult is the transpose of Wt_mult_add: (W x) . z = x . (W^T z);
// the two row passes give the bits of one update per row.
TEST(MassFactor, ProductsAndSolveAreConsistentAcrossBlocks) {
  quarzel_test::ScopedWorkDir dir;
  const int n = 150;
  Factored f = profile_of(eigen_test::random_banded_spd(n, 7, 3u), n, 7, true);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(my_WWsky_HD_Msky(f.p.M, f.p.rows, f.sky, f.blocks));
  testing::internal::GetCapturedStdout();
  std::vector<double> x(n), z(n), Wx(n), Wtz(n, 0.0), back(n);
  for (int i = 0; i < n; i++) {
    x[i] = std::sin(0.3 * i) + 0.1;
    z[i] = std::cos(0.7 * i);
  }
  ASSERT_TRUE(W_mult(Wx.data(), x.data(), f.sky, f.blocks));
  ASSERT_TRUE(Wt_mult_add(Wtz.data(), z.data(), f.sky, f.blocks));
  double lhs = 0.0, rhs = 0.0;
  for (int i = 0; i < n; i++) {
    lhs += Wx[i] * z[i];
    rhs += x[i] * Wtz[i];
  }
  EXPECT_NEAR(lhs, rhs, 1e-11 * std::fabs(lhs));
  ASSERT_TRUE(Wt_solve(back.data(), Wtz.data(), f.sky, f.blocks));
  for (int i = 0; i < n; i++) EXPECT_NEAR(back[i], z[i], 1e-11) << i;

  // Bit for bit the plain row-by-row updates, one kernel call per row of W.
  const std::vector<double> W = read_W(f);
  std::vector<double> Wtz_rows(n, 0.0), back_rows = Wtz;
  for (int i = 0; i < n; i++) {
    const int h = f.sky.height[i];
    axpy_minus(Wtz_rows.data() + (i - h + 1), -z[i], W.data() + f.sky.ptr[i], h);
  }
  EXPECT_EQ(Wtz, Wtz_rows);
  for (int i = n - 1; i >= 0; i--) {
    const int h = f.sky.height[i];
    back_rows[i] /= W[f.sky.ptr[i] + h - 1];
    axpy_minus(back_rows.data() + (i - h + 1), back_rows[i], W.data() + f.sky.ptr[i], h - 1);
  }
  EXPECT_EQ(back, back_rows);
}

// An indefinite mass is reported row by row, the factorisation goes on, and the result is false.
TEST(MassFactor, IndefiniteMassIsReportedAndRejected) {
  quarzel_test::ScopedWorkDir dir;
  const std::vector<double> A = {1.0, 2.0, 0.0, 2.0, 1.0, 0.0, 0.0, 0.0, 4.0};
  Factored f = profile_of(A, 3, 3, false);
  testing::internal::CaptureStdout();
  const bool ok = my_WWsky_HD_Msky(f.p.M, f.p.rows, f.sky, f.blocks);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("[M] is not positive define at 1th row\n"
                     "  W[1][1]^2: -3.000e+00 = sqrt( 1.000e+00 - 4.000e+00 )\n"),
            std::string::npos);
  EXPECT_EQ(out.find("at 0th row"), std::string::npos);
  EXPECT_EQ(out.find("at 2th row"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(wtemp_file_name(0)));
}

int occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
  return count;
}

struct ScaledMass {
  const char* name;
  double scale;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const ScaledMass& c, std::ostream* os) {
  *os << c.name;
}

class MassFactorScales : public testing::TestWithParam<ScaledMass> {};

// The final check compares each reproduced diagonal with M(i,i) relative to its size: a valid
// mass in any units passes it, however large its entries (rounding grows with them), and the
// indefinite row is caught by it again at every scale (row report and check, two lines).
TEST_P(MassFactorScales, FinalCheckIsRelativeToTheDiagonal) {
  const double scale = GetParam().scale;
  quarzel_test::ScopedWorkDir dir;
  std::vector<double> valid = eigen_test::random_banded_spd(120, 9, 21u);
  for (double& v : valid) v *= scale;
  Factored f = profile_of(valid, 120, 9, true);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(my_WWsky_HD_Msky(f.p.M, f.p.rows, f.sky, f.blocks));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("not positive"), std::string::npos);

  std::vector<double> indefinite = {1.0, 2.0, 0.0, 2.0, 1.0, 0.0, 0.0, 0.0, 4.0};
  for (double& v : indefinite) v *= scale;
  Factored g = profile_of(indefinite, 3, 3, false);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(my_WWsky_HD_Msky(g.p.M, g.p.rows, g.sky, g.blocks));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(occurrences(out, "[M] is not positive define at 1th row\n"), 2) << out;
  EXPECT_EQ(occurrences(out, "not positive"), 2) << out;
}

INSTANTIATE_TEST_SUITE_P(Units, MassFactorScales,
                         testing::Values(ScaledMass{"unit", 1.0}, ScaledMass{"large", 1e12},
                                         ScaledMass{"small", 1e-12}),
                         [](const testing::TestParamInfo<ScaledMass>& test) {
                           return test.param.name;
                         });

TEST(MassFactor, MissingFactorFileIsAnErrorNotGarbage) {
  quarzel_test::ScopedWorkDir dir;
  Factored f = profile_of(eigen_test::random_banded_spd(20, 3, 5u), 20, 3, false);
  std::vector<double> x(20, 1.0), y(20);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(W_mult(y.data(), x.data(), f.sky, f.blocks));
  EXPECT_FALSE(Wt_solve(y.data(), x.data(), f.sky, f.blocks));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("log/Wtemp_0.txt"), std::string::npos);
}

}  // namespace

namespace {

// The products with W share their work out on the threads: 1 and 4 threads give the same bits,
// with the factor whole and cut into blocks.
TEST(MassFactor, ProductsOnThreadsGiveTheOneThreadBits) {
  const int saved = N_THREADS;
  const int n = 2100;
  for (bool cut : {false, true}) {
    quarzel_test::ScopedWorkDir dir;
    Factored f = profile_of(eigen_test::random_banded_spd(n, 60, 9u), n, 60, cut);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(my_WWsky_HD_Msky(f.p.M, f.p.rows, f.sky, f.blocks));
    testing::internal::GetCapturedStdout();
    std::vector<double> x(n);
    for (int i = 0; i < n; i++) x[i] = std::sin(0.11 * i) + 0.05;
    std::vector<std::vector<double>> Wx, Wtx;
    for (int threads : {1, 4}) {
      N_THREADS = threads;
      Wx.emplace_back(n);
      Wtx.emplace_back(n, 0.0);
      ASSERT_TRUE(W_mult(Wx.back().data(), x.data(), f.sky, f.blocks));
      ASSERT_TRUE(Wt_mult_add(Wtx.back().data(), x.data(), f.sky, f.blocks));
    }
    EXPECT_EQ(Wx[0], Wx[1]);
    EXPECT_EQ(Wtx[0], Wtx[1]);
  }
  N_THREADS = saved;
}

}  // namespace
