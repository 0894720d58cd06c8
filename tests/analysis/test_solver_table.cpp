// Every direct solver and node ordering solves the same equations: the static displacements and
// the frequencies of the requested modes of one model agree to 1e-10 relative whichever solver
// factorises and whichever numbering the nodes get; only the roundings differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/static_eigen.h"
#include "common/busy_loop.h"
#include "common/log_files.h"
#include "common/scoped_work_dir.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "solver/direct_factor.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

struct Combination {
  const char* solver;
  const char* ordering;
};

// (The skyline solver in the mesher's numbering is left out: with the midside nodes of the
// tetrahedra numbered last its profile is nearly full and the run takes seconds.)
const Combination kCombinations[] = {
    {"SKYLINE", "LMAX"}, {"SKYLINE", "LALL"}, {"SKYLINE", "RCM"}, {"SPARSE", "LMAX"},
    {"SPARSE", "RCM"},   {"SPARSE", ""},      {"AUTO", "LMAX"},   {"AUTO", "RCM"},
    {"MUMPS", "LMAX"},   {"MUMPS", "RCM"},
};

// Displacements by node position, so that runs with different numberings can be compared.
using NodeResult = std::array<double, 6>;  // x, y, z, ux, uy, uz

std::vector<NodeResult> displacements_by_position() {
  std::vector<NodeResult> nodes(point_num);
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++) {
      nodes[n][a] = node_xyz[3 * n + a];
      nodes[n][3 + a] = mode_vec[3 * n + a];
    }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// A block 1 x 1 x 3 m, n x n x 9 hexahedra (or 10-node tetrahedra), clamped at z = 0 and loaded
// sideways and along its axis on its top face.
void make_clamped_block(int element_type, int n = 3) {
  quarzel_test::BlockModel m;
  m.nx = m.ny = n;
  m.nz = 9;
  m.Lz = 3;
  m.element_type = element_type;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(2, 0.0);
  quarzel_test::add_area_force(0, 1e4, {-1, 2, -1, 2, 3, 3});
  quarzel_test::add_area_force(2, -3e4, {-1, 2, -1, 2, 3, 3});
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct DriverRun {
  bool ok;
  std::string log;
};

DriverRun run_driver(const Combination& c, int analysis, int method, int threads, int modes = 5) {
  quarzel_test::static_settings(1e6, c.ordering);
  std::strcpy(SOLVER, c.solver);
  ana_type = static_cast<AnalysisType>(analysis);
  eigen_method = static_cast<EigenMethod>(method);
  mode_num = modes;
  iteration = 100;
  C_EIGEN_SHIFT = 0.001;
  N_THREADS = threads;
  testing::internal::CaptureStdout();
  const bool ok = run_static_eigen();
  DriverRun r{ok, testing::internal::GetCapturedStdout()};
  std::strcpy(SOLVER, "SKYLINE");
  return r;
}

double largest_difference(const std::vector<NodeResult>& a, const std::vector<NodeResult>& b) {
  double diff = 0.0;
  for (size_t n = 0; n < a.size(); n++)
    for (int k = 3; k < 6; k++) diff = std::max(diff, std::fabs(a[n][k] - b[n][k]));
  return diff;
}

double largest_value(const std::vector<NodeResult>& a) {
  double v = 0.0;
  for (const NodeResult& r : a)
    for (int k = 3; k < 6; k++) v = std::max(v, std::fabs(r[k]));
  return v;
}

class SolverTable : public testing::TestWithParam<int> {};

TEST_P(SolverTable, StaticDisplacementsAgree) {
  std::vector<NodeResult> reference;
  for (const Combination& c : kCombinations) {
    quarzel_test::ScopedWorkDir dir;
    make_clamped_block(GetParam());
    const DriverRun r = run_driver(c, 1, 0, 2);
    ASSERT_TRUE(r.ok) << c.solver << " " << c.ordering << "\n" << r.log;
    if (std::strcmp(c.solver, "SPARSE") == 0 || std::strcmp(c.solver, "MUMPS") == 0) {
      EXPECT_NE(r.log.find(std::string("Solver: ") + c.solver), std::string::npos) << r.log;
    }
    if (std::strcmp(c.ordering, "RCM") == 0) {
      EXPECT_NE(r.log.find("Ordering: min_direc=RCM\n"), std::string::npos);
    }
    const std::vector<NodeResult> u = displacements_by_position();
    if (reference.empty()) {
      reference = u;
      continue;
    }
    EXPECT_LT(largest_difference(u, reference), 1e-10 * largest_value(reference))
        << c.solver << " " << c.ordering;
  }
}

TEST_P(SolverTable, FrequenciesOfBothEigenMethodsAgree) {
  for (int method : {2, 3}) {
    std::vector<double> reference;
    for (const Combination& c : kCombinations) {
      quarzel_test::ScopedWorkDir dir;
      make_clamped_block(GetParam());
      const DriverRun r = run_driver(c, 0, method, 2);
      ASSERT_TRUE(r.ok) << c.solver << " " << c.ordering << "\n" << r.log;
      std::vector<double> f;
      for (int k = 0; k < mode_num; k++) f.push_back(n_freq[mode_order[k]]);
      if (reference.empty()) {
        reference = f;
        continue;
      }
      for (size_t k = 0; k < f.size(); k++)
        EXPECT_NEAR(f[k], reference[k], 1e-10 * reference[k])
            << "method " << method << " " << c.solver << " " << c.ordering << " mode " << k;
    }
  }
}

// Mode k of the last run (by ascending frequency), mass-divided, over all DOFs.
std::vector<double> sorted_mode(int k) {
  const auto block = mode_vec.begin() + static_cast<size_t>(mode_order[k]) * fn_free;
  return std::vector<double>(block, block + fn_free);
}

// Largest entry of |s a - b| against the largest of |b|, s = +-1 the sign that fits.
double mode_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double ab = 0.0, diff = 0.0, size = 0.0;
  for (size_t i = 0; i < a.size(); i++) ab += a[i] * b[i];
  const double sign = ab < 0 ? -1.0 : 1.0;
  for (size_t i = 0; i < a.size(); i++) {
    diff = std::max(diff, std::fabs(sign * a[i] - b[i]));
    size = std::max(size, std::fabs(b[i]));
  }
  return diff / size;
}

// The shifted stiffness of a free block is indefinite (its six rigid-body modes lie below the
// shift): the sparse path refactorises it as LDL^T and, as MUMPS does, finds the skyline's
// elastic frequencies, and with the Lanczos method the skyline's elastic modes (same node
// numbering, sign aside).
TEST(SparseSolver, FreeModelUsesLdlAndAgrees) {
  const int modes = 10;
  for (int method : {2, 3}) {
    std::vector<std::vector<double>> freq;
    std::vector<std::vector<std::vector<double>>> shapes;
    for (const char* solver : {"SKYLINE", "SPARSE", "MUMPS"}) {
      quarzel_test::ScopedWorkDir dir;
      quarzel_test::make_free_block();
      const DriverRun r = run_driver({solver, "LMAX"}, 0, method, 2, modes);
      ASSERT_TRUE(r.ok) << r.log;
      ASSERT_EQ(mode_num, modes);
      if (std::strcmp(solver, "SPARSE") == 0) {
        EXPECT_NE(r.log.find("LDL^T in the same ordering"), std::string::npos);
      }
      freq.emplace_back();
      shapes.emplace_back();
      for (int k = 0; k < mode_num; k++) {
        freq.back().push_back(n_freq[mode_order[k]]);
        shapes.back().push_back(sorted_mode(k));
      }
    }
    // The Lanczos shift stays at 0.1 Hz below elastic modes of some 1500 Hz: the rigid-body
    // modes' theta = -1/sigma outweighs the elastic ones by (1500 / 0.1)^2 in T, and the elastic
    // Ritz values of either path sit 1e-10 from the subspace frequencies (measured 3e-12 to 3e-10).
    const double tolerance = method == 3 ? 1e-9 : 1e-10;
    for (int path : {1, 2})
      for (int k = 6; k < modes; k++) {
        EXPECT_NEAR(freq[path][k], freq[0][k], tolerance * freq[0][k])
            << "method " << method << " path " << path << " mode " << k;
        if (method == 3) {
          EXPECT_LT(mode_difference(shapes[path][k], shapes[0][k]), 10 * tolerance)
              << "path " << path << " mode " << k;
        }
      }
  }
}

// A clamped block of unequal sides (no two bending modes alike): the Lanczos modes of the sparse
// path and of MUMPS, which step in the mass inner product, are those of the skyline path, which
// steps on W^T K_s^-1 W, for hexahedra and 10-node tetrahedra.
TEST(SparseSolver, LanczosModesOfAllPathsAgree) {
  for (int element_type : {0, 2}) {
    std::vector<std::vector<double>> freq;
    std::vector<std::vector<std::vector<double>>> shapes;
    for (const char* solver : {"SKYLINE", "SPARSE", "MUMPS"}) {
      quarzel_test::ScopedWorkDir dir;
      quarzel_test::BlockModel m;
      m.nx = 3;
      m.ny = 2;
      m.nz = 6;
      m.Lx = 1.0;
      m.Ly = 0.7;
      m.Lz = 2.5;
      m.element_type = element_type;
      quarzel_test::make_block_model(m);
      quarzel_test::add_plane_support(2, 0.0);
      const DriverRun r = run_driver({solver, "LMAX"}, 0, 3, 2, 6);
      ASSERT_TRUE(r.ok) << r.log;
      freq.emplace_back();
      shapes.emplace_back();
      for (int k = 0; k < mode_num; k++) {
        freq.back().push_back(n_freq[mode_order[k]]);
        shapes.back().push_back(sorted_mode(k));
      }
    }
    for (int path : {1, 2})
      for (size_t k = 0; k < freq[0].size(); k++) {
        EXPECT_NEAR(freq[path][k], freq[0][k], 1e-10 * freq[0][k])
            << element_type << " path " << path << " mode " << k;
        EXPECT_LT(mode_difference(shapes[path][k], shapes[0][k]), 1e-10)
            << element_type << " path " << path << " mode " << k;
      }
  }
}

// Without supports the stiffness is singular: the sparse path fails as the skyline one does and
// names a DOF, and nothing is stored.
TEST(SparseSolver, UnsupportedStaticModelFails) {
  quarzel_test::ScopedWorkDir dir;
  make_clamped_block(0);
  bc.clear();
  bc_num = 0;
  const DriverRun r = run_driver({"SPARSE", "LMAX"}, 1, 0, 2);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.log.find("the stiffness matrix is singular at equation"), std::string::npos) << r.log;
}

// A factor larger than MEMORY_SIZE is not attempted in core: the skyline solver (which cuts its
// factor into blocks) runs instead and gives the same displacements.
TEST(SparseSolver, FactorBeyondMemoryFallsBackToSkyline) {
  std::vector<std::vector<NodeResult>> u;
  for (double memory : {1e6, 0.01}) {
    quarzel_test::ScopedWorkDir dir;
    make_clamped_block(0);
    quarzel_test::static_settings(memory, "LMAX");
    std::strcpy(SOLVER, "SPARSE");
    ana_type = AnalysisType::linear_static;
    N_THREADS = 2;
    testing::internal::CaptureStdout();
    const bool ok = run_static_eigen();
    const std::string log = testing::internal::GetCapturedStdout();
    std::strcpy(SOLVER, "SKYLINE");
    ASSERT_TRUE(ok) << log;
    const bool fell_back = log.find("does not fit MEMORY_SIZE") != std::string::npos;
    EXPECT_EQ(fell_back, memory < 1);
    EXPECT_EQ(log.find("Solver: SPARSE") == std::string::npos, memory < 1);
    u.push_back(displacements_by_position());
  }
  EXPECT_LT(largest_difference(u[1], u[0]), 1e-10 * largest_value(u[0]));
}

// Every loop of the static and eigen runs hands out its work in dynamic chunks and makes its sums
// in a fixed order, and every BLAS call of the sparse factor runs on one thread: 1, 2, 3 and 5
// threads, with every loop split and two busy loops taking cores from the runs on several, give
// the same bits in the results and in every file the run writes (the skyline factor files among
// them), for both in-process solvers, the static analysis and both eigen methods.
TEST(SolverThreads, AnyThreadCountGivesTheSameBitsAndFiles) {
  struct Case {
    const char* solver;
    int analysis, method;
  };
  const Case cases[] = {{"SKYLINE", 1, 0}, {"SKYLINE", 0, 2}, {"SKYLINE", 0, 3},
                        {"SPARSE", 1, 0},  {"SPARSE", 0, 2},  {"SPARSE", 0, 3}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.solver) + (c.analysis == 1 ? " static" : " eigen ") +
                             (c.analysis == 1 ? ""
                              : c.method == 2 ? "subspace"
                                              : "Lanczos");
    std::vector<double> one_modes, one_freq;
    std::map<std::string, std::string> one_files;
    for (int threads : {1, 2, 3, 5}) {
      quarzel_test::ScopedWorkDir dir;
      make_clamped_block(2);
      std::unique_ptr<quarzel_test::BusyLoops> busy;
      if (threads > 1) busy = std::make_unique<quarzel_test::BusyLoops>(2);
      loop_grain = 1;
      const DriverRun r = run_driver({c.solver, "LMAX"}, c.analysis, c.method, threads);
      loop_grain = 0;
      ASSERT_TRUE(r.ok) << name << "\n" << r.log;
      EXPECT_NE(r.log.find(std::string("Solver: ") + c.solver), std::string::npos) << name;
      const std::map<std::string, std::string> files = quarzel_test::log_files();
      if (threads == 1) {
        one_modes = mode_vec;
        one_freq = n_freq;
        one_files = files;
        EXPECT_FALSE(files.empty()) << name;
        continue;
      }
      EXPECT_TRUE(same_bits(mode_vec, one_modes)) << name << ", " << threads << " threads";
      EXPECT_TRUE(same_bits(n_freq, one_freq)) << name << ", " << threads << " threads";
      EXPECT_TRUE(files == one_files) << name << ", " << threads << " threads";
    }
  }
}

// AUTO takes the skyline solver without the sparse analysis where the profile is small (the
// ordered block), and the sparse one where it is not (10-node tetrahedra in the mesher's
// numbering, whose midside nodes come last): same displacements either way.
TEST(SparseSolver, AutoChoosesByTheEstimates) {
  struct AutoCase {
    const char* ordering;
    const char* choice;
    bool analysed;
  };
  std::vector<std::vector<NodeResult>> u;
  for (const AutoCase& c : {AutoCase{"LMAX", "SKYLINE", false}, AutoCase{"", "SPARSE", true}}) {
    quarzel_test::ScopedWorkDir dir;
    make_clamped_block(2, 4);
    const DriverRun r = run_driver({"AUTO", c.ordering}, 1, 0, 2);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_NE(r.log.find(std::string("Solver: ") + c.choice), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Solver AUTO: skyline"), std::string::npos);
    EXPECT_EQ(r.log.find(", sparse ") != std::string::npos, c.analysed) << r.log;
    u.push_back(displacements_by_position());
  }
  EXPECT_LT(largest_difference(u[1], u[0]), 1e-10 * largest_value(u[0]));
}

// AUTO's estimates against the solver measured faster (bench_direct_solvers and whole eigen runs
// on this program's hexahedral beams and cubes, factor operations and stored values from the
// skyline profile and the sparse symbolic analysis): static runs on small slender models and on
// threads favour the skyline tiles, compact models and eigen runs (hundreds of solutions) the
// supernodal factor.
TEST(SparseSolver, AutoEstimatesPickTheSolverMeasuredFaster) {
  struct Measured {
    const char* model;
    FactorCost skyline, sparse;
    int rows;
    FactorUse use;
    int threads;
    bool sparse_faster;
  };
  const FactorUse statics{}, lanczos{2, EIGEN_SOLVES};
  const FactorCost beam36_sky{5.925e9, 1.461e7}, beam36_sparse{7.617e9, 1.666e7};
  for (const Measured& m : {Measured{"beam 36k static, 0.26 s against 0.36 s", beam36_sky,
                                     beam36_sparse, 36300, statics, 1, false},
                            Measured{"beam 36k Lanczos, 5.3 s against 3.1 s", beam36_sky,
                                     beam36_sparse, 36300, lanczos, 1, true},
                            Measured{"beam 95k static on 5 threads, 0.69 s against 1.26 s",
                                     {5.044e10, 6.886e7},
                                     {5.109e10, 5.112e7},
                                     94500,
                                     statics,
                                     5,
                                     false},
                            Measured{"cube 20^3 static on 5 threads, 0.45 s against 0.33 s",
                                     {4.888e10, 3.541e7},
                                     {1.252e10, 1.378e7},
                                     26460,
                                     statics,
                                     5,
                                     true},
                            Measured{"cube 30^3 static, 25.9 s against 3.2 s",
                                     {7.463e11, 2.514e8},
                                     {1.382e11, 7.241e7},
                                     86490,
                                     statics,
                                     1,
                                     true},
                            Measured{"beam 266k static on 5 threads, 5.4 s against 4.9 s",
                                     {5.189e11, 3.699e8},
                                     {4.053e11, 2.228e8},
                                     264600,
                                     statics,
                                     5,
                                     true}}) {
    const double sky = estimated_seconds(FactorMethod::skyline, m.skyline, m.use, m.threads);
    const bool takes_sparse =
        sparse_analysis_worthwhile(sky, m.rows) &&
        estimated_seconds(FactorMethod::sparse, m.sparse, m.use, m.threads) < sky;
    EXPECT_EQ(takes_sparse, m.sparse_faster) << m.model;
  }
}

INSTANTIATE_TEST_SUITE_P(Elements, SolverTable, testing::Values(0, 2),
                         [](const testing::TestParamInfo<int>& test) {
                           return test.param == 0 ? std::string("hexa8") : std::string("tetra10");
                         });

}  // namespace

namespace {

// A box support around the whole block leaves no equation: both solvers succeed with zero
// displacements.
TEST(SparseSolver, NoFreeEquationAlikeWithEitherSolver) {
  for (const char* solver : {"SKYLINE", "SPARSE"}) {
    quarzel_test::ScopedWorkDir dir;
    make_clamped_block(0);
    BoundaryCondition box{};
    box.kind = SupportKind::volume;
    for (int a = 0; a < 3; a++) {
      box.value[2 * a] = -10;
      box.value[2 * a + 1] = 10;
    }
    bc.push_back(box);
    bc_num = static_cast<int>(bc.size());
    const DriverRun r = run_driver({solver, "LMAX"}, 1, 0, 2);
    EXPECT_TRUE(r.ok) << solver << "\n" << r.log;
    EXPECT_EQ(largest_value(displacements_by_position()), 0.0) << solver;
  }
}

}  // namespace
