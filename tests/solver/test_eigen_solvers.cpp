// Both eigen solvers on the clamped three-bar chain, whose discrete spectrum is known in closed
// form (test_eigen_matrices.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <regex>
#include <string>

#include "common/scoped_work_dir.h"
#include "model/loop_threads.h"
#include "model/settings.h"
#include "solver/eigen_common.h"
#include "solver/eigen_modes.h"
#include "solver/lanczos.h"
#include "solver/subspace_iteration.h"
#include "test_eigen_matrices.h"

namespace {

using namespace quarzel;

enum Method { SUBSPACE = 2, LANCZOS = 3 };

// Runs one solver on the bar model with the console captured into `out`; `found` is what it
// gives back.
bool run_method(Method method, const eigen_test::BarModel& b, EigenModes& found,
                std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  found = method == SUBSPACE
              ? subspace_iteration(b.p.rows, b.p.K, b.p.M, b.free_list, EIGEN_START_SHIFT)
              : lanczos_method(b.p.rows, b.p.K, b.p.M, b.free_list, EIGEN_START_SHIFT);
  const std::string text = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = text;
  return found.ok;
}

std::vector<int> ascending(const std::vector<double>& f) {
  std::vector<int> order(f.size());
  for (size_t i = 0; i < f.size(); i++) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return f[a] < f[c]; });
  return order;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

struct SolverCase {
  const char* name;
  Method method;
  bool several_blocks;
  int threads;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const SolverCase& c, std::ostream* os) {
  *os << c.name;
}

class EigenSolverCases : public testing::TestWithParam<SolverCase> {};

// The lowest five frequencies match the closed form; every mode is divided by its modal mass
// (phi^T M phi = 1 / m), solves K phi = omega^2 M phi, is M-orthogonal to the others and is zero
// at the supported DOFs.
TEST_P(EigenSolverCases, LowestModesMatchClosedFormAndAreMassNormalised) {
  const SolverCase c = GetParam();
  quarzel_test::ScopedWorkDir dir;
  const int modes = 5;
  eigen_test::BarModel b = eigen_test::make_bar_model(40, modes, 100);
  MEMORY_SIZE = c.several_blocks ? 0.0 : 1e6;
  N_THREADS = c.threads;
  EigenModes found;
  ASSERT_TRUE(run_method(c.method, b, found));
  EXPECT_EQ(found.count(), c.method == SUBSPACE ? modes : 100);
  ASSERT_EQ(static_cast<int>(found.frequency.size()), found.count());
  ASSERT_EQ(found.shape.size(), static_cast<size_t>(found.count()) * fn_free);

  const std::vector<int> order = ascending(found.frequency);
  double worst_residual = 0.0;
  for (int k = 0; k < modes; k++) {
    const int j = order[k];
    // Converged to a frequency change below 1e-6 per iteration, the subspace estimates sit within
    // a few 1e-8; the Lanczos values of the lowest modes are at rounding level.
    EXPECT_NEAR(found.frequency[j], b.exact[k], 1e-6 * b.exact[k]) << "mode " << k;
    const std::vector<double> phi = eigen_test::free_mode(b, found.shape, j);
    const std::vector<double> Mphi = eigen_test::apply(b.p, b.p.M, phi);
    EXPECT_NEAR(eigen_test::dot(phi, Mphi), 1.0 / found.modal_mass[j], 1e-10 / found.modal_mass[j]);
    worst_residual =
        std::max(worst_residual, eigen_test::relative_residual(b.p, phi, found.frequency[j]));
    for (int l = 0; l < k; l++) {
      const std::vector<double> other = eigen_test::free_mode(b, found.shape, order[l]);
      const std::vector<double> Mo = eigen_test::apply(b.p, b.p.M, other);
      const double cosine = eigen_test::dot(phi, Mo) /
                            std::sqrt(eigen_test::dot(phi, Mphi) * eigen_test::dot(other, Mo));
      EXPECT_LT(std::fabs(cosine), 1e-3) << "modes " << k << ", " << l;
    }
    for (int d = 0; d < 3; d++) EXPECT_EQ(found.shape[static_cast<size_t>(j) * fn_free + d], 0.0);
  }
  EXPECT_LT(worst_residual, 1e-3);
  std::printf("    largest relative residual of the lowest %d modes: %.3e\n", modes,
              worst_residual);
}

INSTANTIATE_TEST_SUITE_P(Methods, EigenSolverCases,
                         testing::Values(SolverCase{"subspace_one_block", SUBSPACE, false, 1},
                                         SolverCase{"subspace_blocks_threads", SUBSPACE, true, 3},
                                         SolverCase{"lanczos_one_block", LANCZOS, false, 1},
                                         SolverCase{"lanczos_blocks_threads", LANCZOS, true, 3}),
                         [](const testing::TestParamInfo<SolverCase>& test) {
                           return test.param.name;
                         });

// The per-vector loops give the one-thread result bit for bit.
TEST(EigenSolvers, ThreadCountDoesNotChangeTheResult) {
  for (Method method : {SUBSPACE, LANCZOS}) {
    quarzel_test::ScopedWorkDir dir;
    std::vector<std::vector<double>> freq, modes;
    for (int threads : {1, 4}) {
      eigen_test::BarModel b = eigen_test::make_bar_model(30, 4, 40);
      N_THREADS = threads;
      EigenModes found;
      ASSERT_TRUE(run_method(method, b, found));
      freq.push_back(found.frequency);
      modes.push_back(found.shape);
    }
    EXPECT_EQ(freq[0], freq[1]) << "method " << method;
    EXPECT_EQ(modes[0], modes[1]) << "method " << method;
  }
}

// Subspace and Lanczos agree on the lowest requested modes far below the 1e-4 asked of them.
TEST(EigenSolvers, SubspaceAndLanczosAgree) {
  quarzel_test::ScopedWorkDir dir;
  std::vector<std::vector<double>> lowest;
  for (Method method : {SUBSPACE, LANCZOS}) {
    eigen_test::BarModel b = eigen_test::make_bar_model(50, 6, 100);
    EigenModes found;
    ASSERT_TRUE(run_method(method, b, found));
    std::vector<double> f = found.frequency;
    std::sort(f.begin(), f.end());
    f.resize(6);
    lowest.push_back(f);
  }
  for (int k = 0; k < 6; k++) EXPECT_NEAR(lowest[0][k], lowest[1][k], 1e-7 * lowest[1][k]) << k;
}

// Text between the first `from` and the next `to` (to the end when `to` is absent).
std::string section(const std::string& text, const std::string& from, const std::string& to) {
  const size_t a = text.find(from);
  if (a == std::string::npos) return "";
  const size_t b = text.find(to, a + from.size());
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Three requested modes iterate nine vectors: three n_freq lines per iteration after the first;
// the shift moves exactly once, at iteration 5.
TEST(SubspaceIteration, PrintsRequestedEstimatesAndMovesTheShiftOnce) {
  quarzel_test::ScopedWorkDir dir;
  eigen_test::BarModel b = eigen_test::make_bar_model(40, 3, 100);
  EigenModes found;
  std::string out;
  ASSERT_TRUE(run_method(SUBSPACE, b, found, &out));
  EXPECT_EQ(found.count(), 3);
  const int passes = found.passes;
  EXPECT_GE(passes, 7);
  EXPECT_EQ(count_of(out, "\niteration="), passes + 1);  // and the summary line
  EXPECT_EQ(count_of(out, "n_freq="), 3 * (passes - 1));
  EXPECT_EQ(count_of(out, "calculate modal K, M\n"), passes + 1);
  EXPECT_EQ(count_of(out, "  Shift frequency="), 1);
  EXPECT_NE(out.find("iteration=5\nShift K sparse\n  Shift frequency="), std::string::npos);
  EXPECT_EQ(count_of(out, "LU K_sparse complete\n"), 2);
  // The moved shift is C_EIGEN_SHIFT times the first estimate of iteration 4.
  const double shift_frequency = std::sqrt(found.shift) / (2 * M_PI);
  EXPECT_NEAR(shift_frequency, 0.001 * b.exact[0], 1e-3 * 0.001 * b.exact[0]);
  EXPECT_NE(out.find("Subspace method completed\n"), std::string::npos);
}

// One pass stops at once; its estimates are Ritz values, each at or above the true frequency of
// the same rank (minimax), and with C_EIGEN_SHIFT = 0 the moved shift is zero.
TEST(SubspaceIteration, SinglePassAndZeroShiftFactor) {
  quarzel_test::ScopedWorkDir dir;
  {
    eigen_test::BarModel b = eigen_test::make_bar_model(40, 4, 1);
    EigenModes found;
    std::string out;
    ASSERT_TRUE(run_method(SUBSPACE, b, found, &out));
    EXPECT_EQ(found.passes, 1);
    EXPECT_EQ(out.find("n_freq="), std::string::npos);
    for (int k = 0; k < 4; k++) EXPECT_GE(found.frequency[k], b.exact[k] * (1 - 1e-12)) << k;
  }
  {
    eigen_test::BarModel b = eigen_test::make_bar_model(40, 4, 100);
    C_EIGEN_SHIFT = 0.0;
    EigenModes found;
    std::string out;
    ASSERT_TRUE(run_method(SUBSPACE, b, found, &out));
    EXPECT_EQ(found.shift, 0.0);
    EXPECT_NEAR(found.frequency[0], b.exact[0], 1e-6 * b.exact[0]);
  }
}

// Requests the model cannot hold fail with a message and leave the previous results alone.
TEST(EigenSolvers, TooFewFreeDofsFailWithoutTouchingResults) {
  quarzel_test::ScopedWorkDir dir;
  for (Method method : {SUBSPACE, LANCZOS}) {
    eigen_test::BarModel b = eigen_test::make_bar_model(2, 6, 100);  // 6 free DOFs
    if (method == LANCZOS) mode_num = 7;
    const int requested = mode_num;
    n_freq.assign(1, 42.0);
    EigenModes found;
    std::string out;
    EXPECT_FALSE(run_method(method, b, found, &out));
    EXPECT_NE(out.find("Error:"), std::string::npos);
    EXPECT_EQ(n_freq, std::vector<double>(1, 42.0));
    EXPECT_EQ(mode_num, requested);
  }
}

// m = max(iteration, mode_num) steps: that many frequencies under "Natural Frequency"; only ten
// rows of T are printed; a supported model estimates the shift with two vectors.
TEST(Lanczos, StepsFrequenciesAndPrintedRows) {
  quarzel_test::ScopedWorkDir dir;
  eigen_test::BarModel b = eigen_test::make_bar_model(40, 5, 100);
  EigenModes found;
  std::string out;
  ASSERT_TRUE(run_method(LANCZOS, b, found, &out));
  EXPECT_EQ(found.count(), 100);
  EXPECT_EQ(found.frequency.size(), 100u);
  const std::string natural = section(out, "Natural Frequency\n", "Calculate mode_vec");
  EXPECT_EQ(count_of(natural, "\n  "), 100);
  const std::string tmat = section(out, "Tmat\n", "  eig\n");
  EXPECT_NE(tmat.find("\n9:"), std::string::npos);
  EXPECT_EQ(tmat.find("\n10:"), std::string::npos);
  EXPECT_EQ(count_of(out, "n_freq="), 4 * 2);
  EXPECT_EQ(count_of(out, "  Shift frequency="), 2);
  EXPECT_NE(out.find("iteration=5\nShift K sparse\n  Shift frequency="), std::string::npos);
  EXPECT_NE(out.find("LU M_sparse\nmy_WWsky_HD_Msky\n"), std::string::npos);
  EXPECT_NE(out.find("Normalize mode_vec by modal mass\n"), std::string::npos);
  for (double f : found.frequency) EXPECT_TRUE(std::isfinite(f));
}

// A shift above the lowest modes (C_EIGEN_SHIFT > 1) gives theta < 0 for them; their
// frequencies must still be right, not reflected about the shift.
TEST(Lanczos, ModesBelowTheShiftKeepTheirFrequency) {
  quarzel_test::ScopedWorkDir dir;
  eigen_test::BarModel b = eigen_test::make_bar_model(40, 5, 100);
  C_EIGEN_SHIFT = 1.7;
  EigenModes found;
  ASSERT_TRUE(run_method(LANCZOS, b, found));
  std::vector<double> f = found.frequency;
  std::sort(f.begin(), f.end());
  for (int k = 0; k < 5; k++) EXPECT_NEAR(f[k], b.exact[k], 1e-8 * b.exact[k]) << k;
}

// A dozen steps on 120 DOFs: the Krylov space is far from closed, so the residual bound
// |beta_m s_mi| of each Ritz value is what tells the Sturm check that the modes below a shift
// above the lowest ones have converged. They have, from the first steps (the shift-and-invert
// spectrum puts them first), while their vectors keep a large part of the start vector: a bound
// taken from another component than the last would miss them and stop the run.
TEST(Lanczos, TheResidualBoundsOfFewStepsPassTheSturmCheck) {
  quarzel_test::ScopedWorkDir dir;
  eigen_test::BarModel b = eigen_test::make_bar_model(40, 3, 12);
  C_EIGEN_SHIFT = 1.7;
  EigenModes found;
  std::string out;
  ASSERT_TRUE(run_method(LANCZOS, b, found, &out)) << out;
  ASSERT_EQ(found.count(), 12);
  const double shift_frequency = std::sqrt(found.shift) / (2 * M_PI);
  ASSERT_GT(shift_frequency, b.exact[0]);  // a mode lies below the shift
  for (int k = 0; k < 3; k++) EXPECT_NEAR(found.frequency[k], b.exact[k], 1e-8 * b.exact[k]) << k;
}

// More steps than free DOFs: the steps stop at the DOF count and no frequency is lost or spurious.
TEST(Lanczos, StepsBeyondTheDofCountAreCappedAndStayOrthogonal) {
  quarzel_test::ScopedWorkDir dir;
  eigen_test::BarModel b = eigen_test::make_bar_model(10, 5, 100);  // 30 free DOFs
  EigenModes found;
  std::string out;
  ASSERT_TRUE(run_method(LANCZOS, b, found, &out));
  EXPECT_NE(out.find("  Lanczos steps limited to 30"), std::string::npos);
  ASSERT_EQ(found.count(), 30);
  std::vector<double> f = found.frequency;
  std::sort(f.begin(), f.end());
  for (int k = 0; k < 30; k++) EXPECT_NEAR(f[k], b.exact[k], 1e-7 * b.exact[k]) << k;
}

// An indefinite mass stops the Lanczos method before any result is stored.
TEST(Lanczos, IndefiniteMassStopsWithoutResults) {
  quarzel_test::ScopedWorkDir dir;
  eigen_test::BarModel b = eigen_test::make_bar_model(10, 3, 20);
  for (int r = 0; r < b.p.n; r++)
    if (r == 7) b.p.M[b.p.rows.diag_pos[r]] = -1.0;
  n_freq.assign(1, 42.0);
  EigenModes found;
  std::string out;
  EXPECT_FALSE(run_method(LANCZOS, b, found, &out));
  EXPECT_NE(out.find("[M] is not positive define at 7th row\n"), std::string::npos);
  EXPECT_EQ(out.find("Lanczos Start:"), std::string::npos);
  EXPECT_EQ(n_freq, std::vector<double>(1, 42.0));
  EXPECT_EQ(mode_num, 3);
}

struct PathCase {
  const char* name;
  bool springs;    // make_spring_model: the space closes after four steps
  bool free_flag;  // bc_num = 0: eight estimation vectors, the shift from the seventh
  bool lumped;     // a diagonal mass: both W are diag(sqrt(m)) up to the sparse ordering
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

// The console from "Lanczos Start:" on with every number replaced by '#'.
std::string step_lines(const std::string& out) {
  return std::regex_replace(section(out, "Lanczos Start:", "\x01"), std::regex("[-+0-9.e]+"), "#");
}

class LanczosPaths : public testing::TestWithParam<PathCase> {};

// The skyline factor runs the steps on W^T K_s^-1 W, the sparse one in the mass inner product
// with the W = P^T L of its own ordering (a consistent mass gives another W, so another start
// vector W^-T q_0 and another T, with the same converged Ritz values). The requested frequencies
// and modes agree to 1e-10 relative (the modes up to their sign; a frequency of the springs has
// many modes, but the Krylov space holds one), the console lines of the steps are the same lines
// in the same order, a space that closes early closes at the same step, and 1 and 3 threads
// agree.
TEST_P(LanczosPaths, SkylineAndSparseAgree) {
  const PathCase c = GetParam();
  quarzel_test::ScopedWorkDir dir;
  const int modes = c.springs ? 3 : 5;
  struct Run {
    std::vector<double> f, ritz;
    std::vector<std::vector<double>> phi;
    std::string out;
  };
  std::vector<Run> runs;
  for (const char* solver : {"SKYLINE", "SPARSE", "SPARSE"}) {
    eigen_test::BarModel b =
        c.springs ? eigen_test::make_spring_model(8, modes, 100)
                  : eigen_test::make_bar_model(c.lumped ? 40 : 20, modes, 100, c.lumped);
    if (c.free_flag) bc_num = 0;
    N_THREADS = runs.size() == 2 ? 3 : 1;
    std::strcpy(SOLVER, solver);
    EigenModes found;
    Run r;
    const bool ok = run_method(LANCZOS, b, found, &r.out);
    std::strcpy(SOLVER, "SKYLINE");
    ASSERT_TRUE(ok) << r.out;
    EXPECT_EQ(r.out.find("Solver: SPARSE") != std::string::npos, runs.size() > 0);
    r.ritz = found.frequency;
    const std::vector<int> order = ascending(found.frequency);
    for (int k = 0; k < modes; k++) {
      r.f.push_back(found.frequency[order[k]]);
      r.phi.push_back(eigen_test::free_mode(b, found.shape, order[k]));
      if (!b.exact.empty()) {
        EXPECT_NEAR(r.f[k], b.exact[k], 1e-9 * b.exact[k]) << solver << " mode " << k;
      }
      EXPECT_LT(eigen_test::relative_residual(b.p, r.phi[k], r.f[k]), 1e-8)
          << solver << " mode " << k;
    }
    EXPECT_EQ(r.out.find("Lanczos space closed after 4 steps") != std::string::npos, c.springs);
    EXPECT_EQ(found.count(), c.springs ? 4 : c.lumped ? 100 : 60);
    runs.push_back(r);
  }
  const Run &sky = runs[0], &sparse = runs[1];
  EXPECT_EQ(step_lines(sparse.out), step_lines(sky.out));
  // Own kernels give the same bits on any thread count; a threaded BLAS under the sparse solution
  // may reorder its sums, within 1e-12.
  for (int k = 0; k < modes; k++) {
    EXPECT_NEAR(runs[2].f[k], sparse.f[k], 1e-12 * sparse.f[k]) << "mode " << k;
    double diff = 0.0, size = 0.0;
    for (size_t i = 0; i < sparse.phi[k].size(); i++) {
      diff = std::max(diff, std::fabs(runs[2].phi[k][i] - sparse.phi[k][i]));
      size = std::max(size, std::fabs(sparse.phi[k][i]));
    }
    EXPECT_LE(diff, 1e-12 * size) << "mode " << k;
  }
  // With the same W (a diagonal mass, the uniform q_0 being blind to the ordering) T itself is
  // the same: so are all its Ritz values, also those far from converged.
  if (c.lumped || c.springs) {
    ASSERT_EQ(sparse.ritz.size(), sky.ritz.size());
    for (size_t k = 0; k < sky.ritz.size(); k++)
      EXPECT_NEAR(sparse.ritz[k], sky.ritz[k], 1e-10 * sky.ritz[k]) << "Ritz value " << k;
  }
  for (int k = 0; k < modes; k++) {
    EXPECT_NEAR(sparse.f[k], sky.f[k], 1e-10 * sky.f[k]) << "mode " << k;
    const double sign = eigen_test::dot(sparse.phi[k], sky.phi[k]) < 0 ? -1.0 : 1.0;
    double diff = 0.0, size = 0.0;
    for (int i = 0; i < static_cast<int>(sky.phi[k].size()); i++) {
      diff = std::max(diff, std::fabs(sign * sparse.phi[k][i] - sky.phi[k][i]));
      size = std::max(size, std::fabs(sky.phi[k][i]));
    }
    EXPECT_LT(diff, 1e-10 * size) << "mode " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, LanczosPaths,
    testing::Values(PathCase{"bars_supported", false, false, false},
                    PathCase{"bars_free_flag", false, true, false},
                    PathCase{"bars_lumped_same_T", false, false, true},
                    PathCase{"springs_space_closes_early", true, false, false}),
    [](const testing::TestParamInfo<PathCase>& test) { return test.param.name; });

// The mass products of the sparse Lanczos steps share the rows out among the threads: any count
// gives the bits of the one-thread product (20000 rows: ten blocks of rows to share).
TEST(EigenCommon, RowParallelProductGivesTheSerialBits) {
  const int n = 20000;
  CompressedRows rows;
  std::vector<double> A, x(n);
  for (int r = 0; r < n; r++) {
    rows.row_start.push_back(static_cast<int>(rows.cols.size()));
    // Ascending columns r - 7 (r mod 3), r and r + 5 + (r mod 11) where they exist (the first is
    // r itself when r mod 3 = 0 and is then left out).
    const int cols[3] = {r - 7 * (r % 3), r, r + 5 + r % 11};
    for (int k = 0; k < 3; k++) {
      const int c = cols[k];
      if (c < 0 || c >= n || (k == 0 && c == r)) continue;
      rows.cols.push_back(c);
      A.push_back(std::sin(0.37 * static_cast<double>(rows.cols.size())) + (c == r ? 3.0 : 0.0));
    }
    rows.row_len.push_back(static_cast<int>(rows.cols.size()) - rows.row_start[r]);
    x[r] = std::cos(0.011 * r) - 0.2;
  }
  std::vector<double> serial(n);
  sparse_mult(serial.data(), rows, A, x.data(), n);
  const int saved = N_THREADS;
  loop_grain = 1;  // rows shared out however few entries they hold
  for (int threads : {1, 3, 4}) {
    N_THREADS = threads;
    std::vector<double> y(n, -1.0);
    sparse_mult_rows(y.data(), rows, A, x.data(), n);
    EXPECT_EQ(y, serial) << threads << " threads";
  }
  loop_grain = 0;
  N_THREADS = saved;
}

}  // namespace
