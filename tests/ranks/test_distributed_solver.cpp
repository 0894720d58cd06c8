// MUMPS on the ranks of the job against the in-process solvers: the static displacements and
// stresses, the nonlinear states and the frequencies of both eigen methods agree with the sparse
// Cholesky's to 1e-10 relative; the Sturm count of an indefinite shift is the skyline's and the
// number of frequencies below it; a singular model fails and the ranks go on serving; a factor
// out of core gives the in-core solution and leaves no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/nonlinear_static.h"
#include "analysis/rank_assembly.h"
#include "analysis/static_eigen.h"
#include "analysis/test_static_models.h"
#include "fem/boundary_condition.h"
#include "fem/dmat.h"
#include "fem/element_matrices.h"
#include "fem/force_vector.h"
#include "fem/node_reorder.h"
#include "model/model_store.h"
#include "model/node_directions.h"
#include "model/settings.h"
#include "solver/direct_factor.h"
#include "solver/eigen_common.h"
#include "solver/rank_group.h"

namespace {

using namespace quarzel;

// A block 1 x 0.6 x 3 m of 3 x 2 x 9 elements (no two bending frequencies alike), clamped at
// z = 0 and loaded sideways and along its axis on its top face.
void make_clamped_block(int type, bool supported = true) {
  quarzel_test::reset_store();
  quarzel_test::BlockModel m;
  m.nx = 3;
  m.ny = 2;
  m.nz = 9;
  m.Ly = 0.6;
  m.Lz = 3;
  m.element_type = type;
  quarzel_test::make_block_model(m);
  if (supported) quarzel_test::add_plane_support(2, 0.0);
  quarzel_test::add_area_force(0, 1e4, {-1, 2, -1, 2, 3, 3});
  quarzel_test::add_area_force(2, -3e4, {-1, 2, -1, 2, 3, 3});
}

// The console output since CaptureStdout, with what stdio still buffers.
std::string captured() {
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

struct DriverRun {
  bool ok;
  std::string log;
};

// The linear driver (ana_type 1 static, 0 eigen by `method`) with the given solver.
DriverRun run_linear(const char* solver, int analysis, int method = 0) {
  quarzel_test::static_settings(1e6, "LMAX");
  std::strcpy(SOLVER, solver);
  ana_type = static_cast<AnalysisType>(analysis);
  eigen_method = static_cast<EigenMethod>(method);
  mode_num = 5;
  iteration = 100;
  C_EIGEN_SHIFT = 0.001;
  N_THREADS = 1;
  testing::internal::CaptureStdout();
  const bool ok = run_static_eigen();
  return {ok, captured()};
}

bool used_mumps(const DriverRun& r) {
  return r.log.find("Solver: MUMPS") != std::string::npos;
}

// Largest difference of a and b over blocks of `block` values, each relative to the largest
// value of its block in b.
double relative_difference(const std::vector<double>& a, const std::vector<double>& b,
                           size_t block) {
  double worst = 0.0;
  for (size_t first = 0; first < b.size(); first += block) {
    double scale = 0.0, diff = 0.0;
    for (size_t k = first; k < std::min(first + block, b.size()); k++) {
      scale = std::max(scale, std::fabs(b[k]));
      diff = std::max(diff, std::fabs(a[k] - b[k]));
    }
    if (scale > 0) worst = std::max(worst, diff / scale);
  }
  return worst;
}

class StaticOnRanks : public testing::TestWithParam<int> {};

// Displacements, von Mises stresses, stresses and strains: the six result blocks.
TEST_P(StaticOnRanks, AgreesWithTheSparseSolver) {
  make_clamped_block(GetParam());
  ASSERT_TRUE(run_linear("SPARSE", 1).ok);
  const std::vector<double> reference = mode_vec;
  make_clamped_block(GetParam());
  const DriverRun r = run_linear("MUMPS", 1);
  ASSERT_TRUE(r.ok) << r.log;
  EXPECT_TRUE(used_mumps(r));
  ASSERT_EQ(mode_vec.size(), reference.size());
  EXPECT_LT(relative_difference(mode_vec, reference, fn_free), 1e-10) << rank_count() << " ranks";
}

INSTANTIATE_TEST_SUITE_P(ElementTypes, StaticOnRanks, testing::Values(0, 2));

class EigenOnRanks : public testing::TestWithParam<int> {};

TEST_P(EigenOnRanks, FrequenciesAgreeWithTheSparseSolver) {
  std::vector<double> f[2];
  const char* solvers[2] = {"SPARSE", "MUMPS"};
  for (int k = 0; k < 2; k++) {
    make_clamped_block(0);
    const DriverRun r = run_linear(solvers[k], 0, GetParam());
    ASSERT_TRUE(r.ok) << r.log;
    for (int i = 0; i < mode_num; i++) f[k].push_back(n_freq[mode_order[i]]);
  }
  ASSERT_EQ(f[0].size(), 5u);
  for (size_t i = 0; i < f[0].size(); i++)
    EXPECT_NEAR(f[1][i], f[0][i], 1e-10 * f[0][i])
        << "mode " << i << ", " << rank_count() << " ranks";
}

INSTANTIATE_TEST_SUITE_P(SubspaceAndLanczos, EigenOnRanks, testing::Values(2, 3));

struct NonlinearCase {
  const char* name;
  int element_type;
  int hexa8;  // NL_HEXA8: 1 incompatible modes, 0 trilinear
};

class NonlinearOnRanks : public testing::TestWithParam<NonlinearCase> {};

// A cantilever 5 x 1 x 1 m of 10 x 2 x 2 cells, bent far by an end load in two steps.
TEST_P(NonlinearOnRanks, AgreesWithTheSparseSolver) {
  const NonlinearCase c = GetParam();
  std::vector<double> u[2], s[2];
  const char* solvers[2] = {"SPARSE", "MUMPS"};
  for (int k = 0; k < 2; k++) {
    quarzel_test::reset_store();
    quarzel_test::BlockModel m;
    m.nx = 10;
    m.ny = m.nz = 2;
    m.Lx = 5;
    m.E = 1e7;
    m.nu = 0;
    m.element_type = c.element_type;
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(0, 0.0);
    for (int j = 0; j <= 2; j++)
      for (int i = 0; i <= 2; i++) {
        const double x[3] = {5.0, 0.5 * i, 0.5 * j};
        const double weight = (i == 1 ? 1.0 : 0.5) * (j == 1 ? 1.0 : 0.5) / 4;
        quarzel_test::add_point_force(2, 5e3 * weight, x);
      }
    quarzel_test::static_settings(1e6, "LMAX");
    std::strcpy(SOLVER, solvers[k]);
    NL_HEXA8 = c.hexa8;
    NL_CONV = 1e-3;
    NL_STATIC = 1;
    N_THREADS = 1;
    mode_num = 2;
    iteration = 6;
    ana_type = AnalysisType::nonlinear_static;
    testing::internal::CaptureStdout();
    const bool ok = nonlinear_static().ok;
    const std::string log = captured();
    NL_HEXA8 = 1;
    ASSERT_TRUE(ok) << log;
    u[k] = mode_vec;
    s[k] = node_stress;
  }
  EXPECT_LT(relative_difference(u[1], u[0], fn_free), 1e-10);
  EXPECT_LT(relative_difference(s[1], s[0], s[0].size()), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Elements, NonlinearOnRanks,
                         testing::Values(NonlinearCase{"IncompatibleModeHexahedra", 0, 1},
                                         NonlinearCase{"TrilinearHexahedra", 0, 0},
                                         NonlinearCase{"Tetrahedra10", 2, 1}),
                         [](const testing::TestParamInfo<NonlinearCase>& test) {
                           return std::string(test.param.name);
                         });

// The reduced K, M and F of the loaded model as the linear driver makes them.
struct Reduced {
  std::vector<int> free_list, dof_map;
  DmatTable Dmat;
  CompressedRows rows;
  std::vector<double> K, M, F;
};

Reduced reduce_loaded_model() {
  Reduced r;
  const int npe = nodes_per_element();
  quarzel_test::static_settings(1e6, "LMAX");
  testing::internal::CaptureStdout();
  apply_ordering_policy(&diag_num, npe);
  fem_node_n_dir();
  force_point();
  number_free_dofs(r.free_list, r.dof_map);
  make_Dmat(r.Dmat);
  int entries = count_KM_entries(r.rows.row_len, r.rows.row_start, npe);
  r.rows.cols.assign(entries, 0);
  make_KM_index(r.rows.row_len, r.rows.row_start, r.rows.cols, npe);
  r.K.assign(entries, 0.0);
  r.M.assign(entries, 0.0);
  calculate_KM_sparse(r.rows.row_len.data(), r.rows.row_start.data(), r.rows.cols.data(),
                      r.K.data(), r.M.data(), r.Dmat, npe);
  eliminate_fix_index(entries, r.rows.row_len, r.rows.row_start, r.rows.cols, r.K, r.M, r.dof_map);
  find_diag_index(r.rows.diag_pos, r.rows.row_len, r.rows.row_start, r.rows.cols, fn);
  r.F.assign(fn, 0.0);
  make_force_vector(r.F.data(), r.free_list.data(), r.rows.row_len.data(), r.rows.row_start.data(),
                    r.rows.cols.data(), r.K.data());
  captured();
  return r;
}

// A factor of the reduced system by the given solver, its matrix assembled on the ranks as
// `kind` says.
void prepare(DirectFactor& f, const Reduced& r, const char* solver, RankAssemblyKind kind) {
  std::strcpy(SOLVER, solver);
  skyline_profile(f.sky, r.rows, fn);
  divide_L_blocks(f.sky, DIV_MEMORY_SIZE, diag_num, f.blocks);
  testing::internal::CaptureStdout();
  choose_factor_method(f, r.rows, fn, FactorUse{});
  captured();
  f.assembly = element_assembly(kind, r.dof_map, r.Dmat);
}

// Shifts between the computed eigenvalues lambda = (2 pi f)^2 of the block: the factor of
// K - sigma M has as many negative pivots as eigenvalues lie below sigma, whichever solver makes
// it.
TEST(SturmOnRanks, NegativePivotsOfIndefiniteShiftsMatchTheSkylineAndTheSpectrum) {
  make_clamped_block(0);
  ASSERT_TRUE(run_linear("SPARSE", 0, 3).ok);
  std::vector<double> lambda;
  for (int i = 0; i < 5; i++) lambda.push_back(std::pow(2.0 * EIGEN_PI * n_freq[mode_order[i]], 2));
  make_clamped_block(0);
  const Reduced r = reduce_loaded_model();
  for (int below = 1; below < 5; below++) {
    const double sigma = 0.5 * (lambda[below - 1] + lambda[below]);
    ASSERT_LT(lambda[below - 1], 0.99 * lambda[below]);
    int pivots[2];
    const char* solvers[2] = {"SKYLINE", "MUMPS"};
    for (int k = 0; k < 2; k++) {
      DirectFactor f;
      prepare(f, r, solvers[k], kShiftedStiffness);
      testing::internal::CaptureStdout();
      const bool ok = factor_shifted(r.rows, r.K, r.M, sigma, false, f);
      const std::string log = captured();
      ASSERT_TRUE(ok) << log;
      EXPECT_EQ(f.method == FactorMethod::mumps, k == 1);
      pivots[k] = f.negative_pivots;
    }
    EXPECT_EQ(pivots[1], pivots[0]) << "shift above " << below << " modes";
    EXPECT_EQ(pivots[1], below) << rank_count() << " ranks";
  }
  fn = fn_free;
}

// Without supports the stiffness is singular: the run fails, and the ranks take the next one.
TEST(SingularOnRanks, FailsAndTheRanksServeTheNextRun) {
  make_clamped_block(0, false);
  const DriverRun failed = run_linear("MUMPS", 1);
  EXPECT_FALSE(failed.ok) << failed.log;
  EXPECT_TRUE(used_mumps(failed));
  make_clamped_block(0);
  const DriverRun next = run_linear("MUMPS", 1);
  EXPECT_TRUE(next.ok) << next.log;
}

std::vector<std::string> factor_files() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("log"))
    if (e.path().filename().string().rfind("ooc.", 0) == 0) files.push_back(e.path().string());
  return files;
}

// MEMORY_SIZE below the factor sends it to files in log/ while it lives; the solution is the
// in-core one.
TEST(OutOfCoreOnRanks, GivesTheInCoreSolutionAndLeavesNoFile) {
  make_clamped_block(2);
  const Reduced r = reduce_loaded_model();
  std::vector<double> u[2];
  for (int k = 0; k < 2; k++) {
    MEMORY_SIZE = k == 0 ? 1e6 : 1e-3;
    DirectFactor f;
    prepare(f, r, "MUMPS", kStiffness);
    testing::internal::CaptureStdout();
    const bool ok = factor_direct(f, r.K, r.rows, STATIC_PIVOT_TOLERANCE).ok;
    const std::string log = captured();
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(f.mumps_outcome.out_of_core, k == 1);
    EXPECT_EQ(factor_files().empty(), k == 0);
    u[k].assign(fn, 0.0);
    ASSERT_TRUE(solve_direct(f, u[k].data(), r.F.data()));
  }
  EXPECT_TRUE(factor_files().empty());
  EXPECT_LT(relative_difference(u[1], u[0], u[0].size()), 1e-12);
  fn = fn_free;
}

}  // namespace
