#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <thread>

#include "common/scoped_work_dir.h"
#include "model/settings.h"
#include "solver/skyline.h"
#include "solver/vector_kernels.h"
#include "sparse_fixtures.h"

namespace {

using namespace quarzel;
using quarzel_test::DenseMatrix;

// Factorises A with the factor cut into blocks (memory_mb small) or kept whole (memory_mb large).
struct Factored {
  CompressedRows rows;
  std::vector<double> values, D;
  SkylineProfile sky;
  SkylineBlocks blocks;
  LdlResult result;
  std::string log;
};

Factored factorise(const DenseMatrix& A, int diag_num, double memory_mb,
                   double tolerance = STATIC_PIVOT_TOLERANCE,
                   const AnalysisProgress* progress = nullptr) {
  Factored f;
  f.rows = quarzel_test::rows_from_dense(A, f.values);
  const double old_memory = MEMORY_SIZE;
  MEMORY_SIZE = memory_mb;
  testing::internal::CaptureStdout();
  skyline_profile(f.sky, f.rows, A.n);
  divide_L_blocks(f.sky, 1, diag_num, f.blocks);
  f.result = my_LDLsky_HD_Ksky(f.values, f.rows, f.sky, f.blocks, f.D, tolerance, progress);
  f.log = testing::internal::GetCapturedStdout();
  MEMORY_SIZE = old_memory;
  return f;
}

std::vector<double> solve(const Factored& f, const std::vector<double>& b) {
  std::vector<double> x(b.size());
  EXPECT_TRUE(my_LDLsky_HD_solve(x.data(), b.data(), f.sky, f.D, f.blocks));
  return x;
}

// L D L^T x = b by plain row-by-row substitution from the single factor file, one kernel call per
// row: the bits that any faster arrangement of the solution must keep.
std::vector<double> row_by_row_solve(const Factored& f, const std::vector<double>& b) {
  std::vector<double> L(f.sky.Ls_num), x(b.size());
  FILE* file = std::fopen("log/Ltemp_0.txt", "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return x;
  EXPECT_EQ(std::fread(L.data(), 8, L.size(), file), L.size());
  std::fclose(file);
  const int n = f.sky.rows;
  for (int i = 0; i < n; i++) {
    const int h = f.sky.height[i];
    x[i] = b[i] - dot_partial_sums(L.data() + f.sky.ptr[i], x.data() + (i - h + 1), h - 1);
  }
  for (int i = 0; i < n; i++) x[i] /= f.D[i];
  for (int i = n - 1; i >= 0; i--) {
    const int h = f.sky.height[i];
    axpy_minus(x.data() + (i - h + 1), x[i], L.data() + f.sky.ptr[i], h - 1);
  }
  return x;
}

std::vector<double> rhs(int n, unsigned seed) {
  std::vector<double> b(n);
  for (int i = 0; i < n; i++) b[i] = std::sin(0.37 * i + seed) + 0.1 * seed;
  return b;
}

int band_of(const DenseMatrix& A) {
  int band = 1;
  for (int i = 0; i < A.n; i++)
    for (int j = 0; j < i; j++)
      if (A.at(i, j) != 0.0) band = std::max(band, i - j + 1);
  return band;
}

struct LdlCase {
  const char* name;
  int n, band;
  double fill;
  std::vector<int> tall;   // rows coupled to a column 80 rows back, far beyond the band
  bool node_rows = false;  // coupled in 3 x 3 node blocks (band and tall then count nodes, rows)
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const LdlCase& c, std::ostream* os) {
  *os << c.name;
}

class SkylineLdl : public testing::TestWithParam<LdlCase> {};

// One block and many blocks give the bits of the row-by-row substitution, and both solve A x = b
// as the dense solver does.
TEST_P(SkylineLdl, ManyBlocksEqualOneBlockAndDenseSolution) {
  quarzel_test::ScopedWorkDir dir;
  const LdlCase& c = GetParam();
  DenseMatrix A = c.node_rows ? quarzel_test::node_banded_spd(c.n / 3, c.band, c.fill, 7)
                              : quarzel_test::banded_spd(c.n, c.band, c.fill, 7, c.tall, 80);
  // diag_num as the node numbering reports it: the tall rows exceed it.
  const int diag_num = c.node_rows ? 3 * c.band : c.band;
  // Both runs write log/Ltemp_0.txt: solve with the whole factor before cutting it.
  Factored whole = factorise(A, diag_num, 1e9);
  ASSERT_TRUE(whole.result.ok) << whole.log;
  std::vector<std::vector<double>> x_whole;
  for (unsigned s = 0; s < 3; s++) {
    x_whole.push_back(solve(whole, rhs(c.n, s)));
    EXPECT_EQ(x_whole[s], row_by_row_solve(whole, rhs(c.n, s)));
  }
  Factored cut = factorise(A, diag_num, 0.0);
  ASSERT_TRUE(cut.result.ok) << cut.log;
  EXPECT_EQ(whole.blocks.count, 1);
  EXPECT_GT(cut.blocks.count, 2);
  EXPECT_EQ(whole.D, cut.D);
  for (unsigned s = 0; s < 3; s++) {
    std::vector<double> b = rhs(c.n, s);
    std::vector<double> x_cut = solve(cut, b);
    EXPECT_EQ(x_whole[s], x_cut);
    std::vector<double> truth = quarzel_test::dense_solve(A, b);
    double scale = 0.0;
    for (double v : truth) scale = std::max(scale, std::fabs(v));
    EXPECT_LT(quarzel_test::max_abs_diff(x_cut, truth), 1e-11 * scale);
  }
  EXPECT_EQ(cut.log.find("Warning"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SkylineLdl,
    testing::Values(LdlCase{"dense_band", 400, 12, 1.0, {}},
                    LdlCase{"sparse_band", 700, 40, 0.3, {}},
                    LdlCase{"single_rows", 300, 2, 1.0, {}},
                    LdlCase{"tall_columns", 900, 15, 0.5, {150, 151, 420, 899}},
                    LdlCase{"node_rows", 600, 9, 0.4, {}, true}),
    [](const testing::TestParamInfo<LdlCase>& test) { return std::string(test.param.name); });

// A progress that only watches changes no bit of the factor and sees the fraction rise through
// every block; one that asks to stop ends the factorisation at its next check point.
TEST(SkylineLdlProgress, ReportsRiseAndCancelStops) {
  quarzel_test::ScopedWorkDir dir;
  const DenseMatrix A = quarzel_test::banded_spd(2000, 20, 0.5, 3, {}, 80);
  const Factored plain = factorise(A, 20, 0.0);
  ASSERT_TRUE(plain.result.ok);
  std::vector<double> fractions;
  std::vector<std::string> phases;
  AnalysisProgress watch;
  watch.report = [&](const char* phase, double fraction) {
    fractions.push_back(fraction);
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  };
  watch.cancelled = [] { return false; };
  const Factored watched = factorise(A, 20, 0.0, STATIC_PIVOT_TOLERANCE, &watch);
  ASSERT_TRUE(watched.result.ok);
  EXPECT_EQ(watched.D, plain.D);
  // The console is the same up to the timing line.
  const auto untimed = [](const std::string& log) { return log.substr(0, log.rfind("   ")); };
  EXPECT_TRUE(untimed(watched.log) == untimed(plain.log));
  EXPECT_GE(fractions.size(), 2000u / 256);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  ASSERT_GT(plain.blocks.count, 2);
  EXPECT_EQ(phases.front(), "factorisation block 1 of " + std::to_string(plain.blocks.count));
  EXPECT_GT(phases.size(), 2u);  // the block number follows the rows

  int checks = 0;
  AnalysisProgress stop;
  stop.cancelled = [&] { return ++checks == 3; };
  const Factored cancelled = factorise(A, 20, 0.0, STATIC_PIVOT_TOLERANCE, &stop);
  EXPECT_FALSE(cancelled.result.ok);
  EXPECT_TRUE(cancelled.result.cancelled);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(cancelled.log.find("complete"), std::string::npos);
}

// The block files hold the rows of each block, first column to diagonal, as raw doubles.
TEST(SkylineLdlFiles, BlockFilesHoldTheirRowsOfTheFactor) {
  quarzel_test::ScopedWorkDir dir;
  DenseMatrix A = quarzel_test::banded_spd(500, 20, 0.6, 3);
  Factored cut = factorise(A, band_of(A), 0.0);
  ASSERT_TRUE(cut.result.ok);
  for (int b = 0; b < cut.blocks.count; b++) {
    const std::string name = "log/Ltemp_" + std::to_string(b) + ".txt";
    const long long n = cut.blocks.start_pos[b + 1] - cut.blocks.start_pos[b];
    ASSERT_EQ(std::filesystem::file_size(name), static_cast<uintmax_t>(8 * n)) << name;
    std::vector<double> v(n);
    FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_EQ(std::fread(v.data(), 8, n, f), static_cast<size_t>(n));
    std::fclose(f);
    // Every row ends with its unit diagonal; L D L^T reproduces A on the rows of the block.
    for (int i = cut.blocks.start_row[b]; i < cut.blocks.start_row[b + 1]; i++)
      EXPECT_EQ(v[cut.sky.ptr[i] + cut.sky.height[i] - 1 - cut.blocks.start_pos[b]], 1.0) << i;
  }
  Factored whole = factorise(A, band_of(A), 1e9);
  EXPECT_EQ(std::filesystem::file_size("log/Ltemp_0.txt"),
            static_cast<uintmax_t>(8 * whole.sky.Ls_num));
  // L D L^T = A: rebuild from the single file and compare.
  std::vector<double> L(whole.sky.Ls_num);
  FILE* f = std::fopen("log/Ltemp_0.txt", "rb");
  ASSERT_EQ(std::fread(L.data(), 8, L.size(), f), L.size());
  std::fclose(f);
  auto l = [&](int i, int j) {
    int first = i - whole.sky.height[i] + 1;
    return j < first ? 0.0 : L[whole.sky.ptr[i] + (j - first)];
  };
  double worst = 0.0;
  for (int i = 0; i < A.n; i++)
    for (int j = std::max(0, i - 25); j <= i; j++) {
      double s = 0.0;
      for (int m = 0; m <= j; m++) s += l(i, m) * whole.D[m] * l(j, m);
      worst = std::max(worst, std::fabs(s - A.at(i, j)));
    }
  EXPECT_LT(worst, 1e-12 * A.at(0, 0) * 50);
}

TEST(SkylineLdlFiles, DiagonalMatrixHasUnitFactor) {
  quarzel_test::ScopedWorkDir dir;
  DenseMatrix A{5, std::vector<double>(25, 0.0)};
  for (int i = 0; i < 5; i++) A.at(i, i) = 1.0 + i;
  Factored f = factorise(A, 3, 1e9);
  ASSERT_TRUE(f.result.ok);
  EXPECT_EQ(f.sky.Ls_num, 5);
  EXPECT_EQ(f.sky.max_height, 1);
  EXPECT_EQ(f.D, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(solve(f, {1, 2, 3, 4, 5}), (std::vector<double>{1, 1, 1, 1, 1}));
}

// Indefinite but regular: the factorisation goes on and reports the negative pivot.
TEST(SkylineLdlPivots, NegativePivotIsWarnedAndSolved) {
  quarzel_test::ScopedWorkDir dir;
  DenseMatrix A{3, {4, 1, 0, 1, -3, 1, 0, 1, 5}};
  Factored f = factorise(A, 6, 1e9);
  ASSERT_TRUE(f.result.ok);
  EXPECT_NE(f.log.find("Warning   D[1]:-3.250e+00\n"), std::string::npos) << f.log;
  std::vector<double> b{1, 2, 3};
  EXPECT_LT(quarzel_test::max_abs_diff(solve(f, b), quarzel_test::dense_solve(A, b)), 1e-14);
}

struct SingularCase {
  const char* name;
  DenseMatrix A;
  int bad_row;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const SingularCase& c, std::ostream* os) {
  *os << c.name;
}

class SkylineLdlSingular : public testing::TestWithParam<SingularCase> {};

// Zero, negligible and non-finite pivots stop the factorisation at their row.
TEST_P(SkylineLdlSingular, FailsAtTheSingularRow) {
  quarzel_test::ScopedWorkDir dir;
  Factored f = factorise(GetParam().A, 6, 1e9);
  EXPECT_FALSE(f.result.ok);
  EXPECT_EQ(f.result.bad_row, GetParam().bad_row);
  EXPECT_NE(f.log.find("Error: pivot D["), std::string::npos) << f.log;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Pivots, SkylineLdlSingular,
    testing::Values(SingularCase{"zero_diagonal", {3, {1, 0, 0, 0, 0, 0, 0, 0, 1}}, 1},
                    // A free spring pair: rank one, the second pivot is zero up to rounding.
                    SingularCase{"floating_spring", {3, {1e9, -1e9, 0, -1e9, 1e9, 0, 0, 0, 1}}, 1},
                    SingularCase{"rounding_rank_defect",
                                 {3, {3, 1, 2, 1, 1.0 / 3.0, 2.0 / 3.0, 2, 2.0 / 3.0, 4.0 / 3.0}},
                                 1},
                    SingularCase{"nan_entry", {2, {1, nan, nan, 1}}, 1}),
    [](const testing::TestParamInfo<SingularCase>& test) { return std::string(test.param.name); });

// Several threads solving different right-hand sides at once get the one-thread bits.
TEST(SkylineLdlConcurrency, ThreadsSolveLikeOneThread) {
  quarzel_test::ScopedWorkDir dir;
  DenseMatrix A = quarzel_test::banded_spd(800, 30, 0.5, 11);
  Factored f = factorise(A, band_of(A), 0.0);
  ASSERT_TRUE(f.result.ok);
  ASSERT_GT(f.blocks.count, 3);
  const int rhs_count = 8;
  std::vector<std::vector<double>> b(rhs_count), serial(rhs_count),
      parallel(rhs_count, std::vector<double>(A.n));
  for (int k = 0; k < rhs_count; k++) {
    b[k] = rhs(A.n, k);
    serial[k] = solve(f, b[k]);
  }
  std::vector<int> ok(rhs_count, 0);
#pragma omp parallel for num_threads(4) schedule(dynamic)
  for (int k = 0; k < rhs_count; k++)
    ok[k] = my_LDLsky_HD_solve(parallel[k].data(), b[k].data(), f.sky, f.D, f.blocks);
  for (int k = 0; k < rhs_count; k++) {
    EXPECT_TRUE(ok[k]);
    EXPECT_EQ(parallel[k], serial[k]) << k;
  }
}

// The whole factor (every block file) and D, read back after a factorisation.
std::vector<double> factor_values(const Factored& f) {
  std::vector<double> values(f.D);
  for (int b = 0; b < f.blocks.count; b++) {
    const long long size = f.blocks.start_pos[b + 1] - f.blocks.start_pos[b];
    std::vector<double> block(size);
    FILE* file = std::fopen(ltemp_file_name(b).c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return values;
    EXPECT_EQ(std::fread(block.data(), 8, block.size(), file), block.size());
    std::fclose(file);
    values.insert(values.end(), block.begin(), block.end());
  }
  return values;
}

// The factorisation on 2 to 5 threads writes the one-thread bits, with the factor whole and
// cut into blocks (whose switch rows fall inside the slices the threads share), on rows coupled
// node by node (groups of three rows), on a profile of single rows and on one whose tall rows
// reach back over several slices from inside a slice's later sub-slices; a solution on the
// threads gives the bits of the plain row-by-row substitution.
TEST(SkylineLdlConcurrency, FactorisationOnThreadsGivesTheOneThreadBits) {
  const int saved = N_THREADS;
  for (const DenseMatrix& A :
       {quarzel_test::node_banded_spd(360, 40, 0.6, 3u),
        quarzel_test::banded_spd(1100, 90, 0.4, 8u),
        quarzel_test::banded_spd(1500, 25, 0.5, 9u, {390, 421, 455, 700, 1100, 1310}, 300)}) {
    for (double memory : {1e6, 0.0}) {
      std::vector<double> one_thread;
      for (int threads : {1, 2, 3, 4, 5}) {
        quarzel_test::ScopedWorkDir dir;
        N_THREADS = threads;
        Factored f = factorise(A, band_of(A), memory);
        ASSERT_TRUE(f.result.ok);
        if (memory == 0.0) {
          EXPECT_GT(f.blocks.count, 2);
        }
        const std::vector<double> values = factor_values(f);
        if (threads == 1) {
          one_thread = values;
        } else {
          EXPECT_EQ(values, one_thread) << threads << " threads, " << f.blocks.count << " blocks";
        }
        const std::vector<double> b = rhs(A.n, threads);
        const std::vector<double> x = solve(f, b);
        if (f.blocks.count == 1) {
          EXPECT_EQ(x, row_by_row_solve(f, b)) << threads << " threads";
        } else {
          N_THREADS = 1;
          EXPECT_EQ(x, solve(f, b)) << threads << " threads, " << f.blocks.count << " blocks";
        }
      }
    }
  }
  N_THREADS = saved;
}

// L D L^T by the textbook row-by-row recurrences over the dense matrix, each row from its first
// nonzero: the factor the tiled factorisation must give up to rounding.
struct DenseLdl {
  std::vector<double> L, D;
  int n = 0;
  double l(int i, int j) const { return L[static_cast<size_t>(i) * n + j]; }
};

DenseLdl dense_ldl(const DenseMatrix& A) {
  DenseLdl f{std::vector<double>(A.a.size(), 0.0), std::vector<double>(A.n), A.n};
  std::vector<int> first(A.n);
  for (int i = 0; i < A.n; i++) {
    first[i] = 0;
    while (first[i] < i && A.at(i, first[i]) == 0.0) first[i]++;
  }
  for (int i = 0; i < A.n; i++) {
    for (int j = first[i]; j < i; j++) {
      double g = A.at(i, j);
      for (int m = std::max(first[i], first[j]); m < j; m++) g -= f.l(i, m) * f.D[m] * f.l(j, m);
      f.L[static_cast<size_t>(i) * A.n + j] = g / f.D[j];
    }
    double d = A.at(i, i);
    for (int m = first[i]; m < i; m++) d -= f.l(i, m) * f.l(i, m) * f.D[m];
    f.D[i] = d;
    f.L[static_cast<size_t>(i) * A.n + i] = 1.0;
  }
  return f;
}

std::vector<double> dense_ldl_solve(const DenseLdl& f, std::vector<double> x) {
  for (int i = 0; i < f.n; i++)
    for (int m = 0; m < i; m++) x[i] -= f.l(i, m) * x[m];
  for (int i = 0; i < f.n; i++) x[i] /= f.D[i];
  for (int i = f.n - 1; i >= 0; i--)
    for (int m = i + 1; m < f.n; m++) x[i] -= f.l(m, i) * x[m];
  return x;
}

struct TextbookCase {
  const char* name;
  DenseMatrix A;
  double memory_mb;  // 0 cuts the factor into many blocks
};

void PrintTo(const TextbookCase& c, std::ostream* os) {
  *os << c.name;
}

// The matrix with sigma taken from its diagonal: indefinite, for the shifted factorisations.
DenseMatrix shifted(DenseMatrix A, double sigma) {
  for (int i = 0; i < A.n; i++) A.at(i, i) -= sigma;
  return A;
}

class SkylineLdlTextbook : public testing::TestWithParam<TextbookCase> {};

// Whatever the tiles, slices and blocks, the factor is the textbook one to rounding: the same
// solutions to 1e-12 relative and the same count of negative pivots (the eigenvalues below the
// shift), on 1 and 5 threads alike.
TEST_P(SkylineLdlTextbook, SolvesAsTheTextbookFactor) {
  const TextbookCase& c = GetParam();
  const DenseLdl reference = dense_ldl(c.A);
  const int saved = N_THREADS;
  for (int threads : {1, 5}) {
    quarzel_test::ScopedWorkDir dir;
    N_THREADS = threads;
    const Factored f = factorise(c.A, band_of(c.A), c.memory_mb, 0.0);
    ASSERT_TRUE(f.result.ok) << f.log;
    if (c.memory_mb == 0.0) {
      EXPECT_GT(f.blocks.count, 5);
    }
    const auto negatives = [](const std::vector<double>& D) {
      return std::count_if(D.begin(), D.end(), [](double d) { return d < 0; });
    };
    EXPECT_EQ(negatives(f.D), negatives(reference.D));
    for (unsigned seed = 0; seed < 2; seed++) {
      const std::vector<double> b = rhs(c.A.n, seed);
      const std::vector<double> x = solve(f, b), truth = dense_ldl_solve(reference, b);
      double scale = 0.0;
      for (double v : truth) scale = std::max(scale, std::fabs(v));
      EXPECT_LT(quarzel_test::max_abs_diff(x, truth), 1e-12 * scale) << threads << " threads";
    }
  }
  N_THREADS = saved;
}

INSTANTIATE_TEST_SUITE_P(
    Models, SkylineLdlTextbook,
    testing::Values(
        TextbookCase{"node_rows", quarzel_test::node_banded_spd(300, 60, 0.5, 21u), 1e9},
        TextbookCase{"node_rows_many_blocks", quarzel_test::node_banded_spd(300, 25, 0.7, 22u),
                     0.0},
        TextbookCase{"tall_columns",
                     quarzel_test::banded_spd(700, 30, 0.5, 23u, {240, 241, 500, 699}, 200), 1e9},
        TextbookCase{
            "tall_columns_many_blocks",
            quarzel_test::banded_spd(1400, 30, 0.5, 26u, {200, 233, 265, 500, 1001, 1399}, 200),
            0.0},
        TextbookCase{"shifted_indefinite",
                     shifted(quarzel_test::node_banded_spd(250, 40, 0.5, 24u), 30.0), 0.0}),
    [](const testing::TestParamInfo<TextbookCase>& test) { return std::string(test.param.name); });

// A part that floats (a free chain of springs spanning several slices and blocks) stops the
// factorisation at the chain's last row, where its rank is lost, on any thread count, and leaves
// only whole block files.
TEST(SkylineLdlSingular, FloatingChainFailsAtItsLastRow) {
  DenseMatrix A = quarzel_test::banded_spd(900, 20, 0.5, 25u);
  for (int i = 400; i < 900; i++)
    for (int j = 380; j < 900; j++) A.at(i, j) = A.at(j, i) = 0.0;
  for (int i = 400; i < 900; i++) {
    A.at(i, i) = i == 400 || i == 899 ? 1e6 : 2e6;
    if (i > 400) A.at(i, i - 1) = A.at(i - 1, i) = -1e6;
  }
  const int saved = N_THREADS;
  for (int threads : {1, 5})
    for (double memory : {1e9, 0.0}) {
      quarzel_test::ScopedWorkDir dir;
      N_THREADS = threads;
      const Factored f = factorise(A, 20, memory);
      EXPECT_FALSE(f.result.ok);
      EXPECT_EQ(f.result.bad_row, 899) << threads << " threads, " << f.blocks.count << " blocks";
      // The block being written when it stopped leaves no part of a file behind.
      for (const auto& entry : std::filesystem::directory_iterator("log"))
        EXPECT_NE(entry.path().extension(), ".new") << entry.path();
    }
  N_THREADS = saved;
}

struct DamagedFile {
  const char* name;
  bool remove;
  long long cut;  // values cut from the end of the file (all of them at most)
  bool whole;     // the factor in one block (its file is mapped), else cut (block 1's file is read)
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const DamagedFile& c, std::ostream* os) {
  *os << c.name;
}

class SkylineLdlDamagedFiles : public testing::TestWithParam<DamagedFile> {};

// A factor file that is gone or shorter than its block fails the solution with a message naming
// it; nothing past the end of a short file is read (a mapped one would fault there).
TEST_P(SkylineLdlDamagedFiles, FailTheSolutionNamingTheFile) {
  const DamagedFile c = GetParam();
  quarzel_test::ScopedWorkDir dir;
  DenseMatrix A = quarzel_test::banded_spd(500, 20, 0.6, 5);
  Factored f = factorise(A, band_of(A), c.whole ? 1e9 : 0.0);
  ASSERT_TRUE(f.result.ok);
  ASSERT_EQ(f.blocks.count > 2, !c.whole);
  const int damaged = c.whole ? 0 : 1;
  const std::string name = "log/Ltemp_" + std::to_string(damaged) + ".txt";
  const long long block = f.blocks.start_pos[damaged + 1] - f.blocks.start_pos[damaged];
  if (c.remove)
    std::filesystem::remove(name);
  else
    std::filesystem::resize_file(name, 8 * (block - std::min(c.cut, block)));
  std::vector<double> b = rhs(A.n, 1), x(A.n);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(my_LDLsky_HD_solve(x.data(), b.data(), f.sky, f.D, f.blocks));
  EXPECT_NE(testing::internal::GetCapturedStdout().find(name), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, SkylineLdlDamagedFiles,
    testing::Values(DamagedFile{"missing", true, 0, false},
                    DamagedFile{"empty", false, std::numeric_limits<long long>::max(), false},
                    DamagedFile{"one_value_short", false, 1, false},
                    DamagedFile{"whole_missing", true, 0, true},
                    DamagedFile{"whole_empty", false, std::numeric_limits<long long>::max(), true},
                    DamagedFile{"whole_one_value_short", false, 1, true}),
    [](const testing::TestParamInfo<DamagedFile>& test) { return std::string(test.param.name); });

}  // namespace
