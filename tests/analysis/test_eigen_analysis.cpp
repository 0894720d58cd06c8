// Eigen analyses through the linear driver on hexahedral blocks: a clamped cantilever against
// beam theory under refinement, a free block with its six rigid-body modes, both methods against
// each other, and the mass normalisation and residual of every mode on the assembled K and M.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "analysis/eigen_stage.h"
#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "fem/boundary_condition.h"
#include "fem/dmat.h"
#include "fem/element_matrices.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "solver/compressed_rows.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

constexpr EigenMethod SUBSPACE = EigenMethod::subspace, LANCZOS = EigenMethod::lanczos;
using Method = EigenMethod;

struct EigenRun {
  bool ok = false;
  std::string out;
  std::vector<double> freq;  // the requested modes in display order
  EigenStage stage;          // what the eigen stage gave back
};

// Runs the driver's eigen branch on the model in the store.
EigenRun run_eigen(Method method, int modes, int iterations = 100, int threads = 4,
                   double shift_factor = 0.001, const AnalysisProgress* progress = nullptr) {
  quarzel_test::static_settings();
  ana_type = AnalysisType::eigen;
  eigen_method = method;
  mode_num = modes;
  iteration = iterations;
  C_EIGEN_SHIFT = shift_factor;
  N_THREADS = threads;
  EigenRun r;
  testing::internal::CaptureStdout();
  r.ok = run_static_eigen(progress, &r.stage);
  r.out = testing::internal::GetCapturedStdout();
  if (r.ok)
    for (int k = 0; k < mode_num; k++) r.freq.push_back(n_freq[mode_order[k]]);
  return r;
}

// Square steel cantilever, 1 m x 1 m and 20 m long along z, 2 x 2 elements across, clamped at z =
// 0.
void make_cantilever(int nz) {
  quarzel_test::BlockModel m;
  m.nx = m.ny = 2;
  m.nz = nz;
  m.Lz = 20;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(2, 0.0);
}

using quarzel_test::make_free_block;

// Bending frequencies of the cantilever: Euler-Bernoulli (beta L)^2 / (2 pi L^2) sqrt(EI / rho A),
// lowered by the first-order shear and rotary-inertia term of Timoshenko's beam,
// f_T = f_EB (1 - (beta L)^2 (r / L)^2 (1 + E / (kappa G)) / 2), r^2 = I / A = 1/12,
// kappa = 10 (1 + nu) / (12 + 11 nu) for the square section.
double timoshenko_cantilever(double beta_L) {
  const double E = 2.1e11, nu = 0.3, rho = 7850, L = 20, I = 1.0 / 12, A = 1;
  const double f_eb = beta_L * beta_L / (2 * M_PI * L * L) * std::sqrt(E * I / (rho * A));
  const double kappa = 10 * (1 + nu) / (12 + 11 * nu);
  const double correction = 0.5 * beta_L * beta_L * (I / A) / (L * L) * (1 + 2 * (1 + nu) / kappa);
  return f_eb * (1 - correction);
}

// The first two bending pairs approach the beam values as the mesh is refined along the length;
// the error halves at least with each doubling and is below 0.6% on 40 elements.
TEST(EigenAnalysis, CantileverBendingConvergesToBeamTheory) {
  const double f_beam[2] = {timoshenko_cantilever(1.8751040687),
                            timoshenko_cantilever(4.6940911330)};
  for (Method method : {SUBSPACE, LANCZOS}) {
    double previous_error[2] = {1e300, 1e300};
    for (int nz : {10, 20, 40}) {
      quarzel_test::ScopedWorkDir dir;
      make_cantilever(nz);
      const EigenRun r = run_eigen(method, 4);
      ASSERT_TRUE(r.ok) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
      for (int b = 0; b < 2; b++) {
        // The square section bends alike about x and y: two equal frequencies per bending mode.
        EXPECT_NEAR(r.freq[2 * b], r.freq[2 * b + 1], 1e-6 * r.freq[2 * b]);
        const double error = std::fabs(r.freq[2 * b] - f_beam[b]) / f_beam[b];
        EXPECT_LT(error, 0.6 * previous_error[b])
            << "method " << code_number(method) << " nz " << nz;
        previous_error[b] = error;
      }
    }
    EXPECT_LT(previous_error[0], 6e-3);
    EXPECT_LT(previous_error[1], 6e-3);
  }
}

// The full K and M of the renumbered model in the store (all 3 point_num DOFs) and its DOF map.
struct Assembled {
  CompressedRows rows;
  std::vector<double> K, M;
  std::vector<int> dof_map;
};

Assembled assemble_store_model() {
  Assembled a;
  const int npe = nodes_per_element();
  fn = 3 * point_num;
  fn_free = fn;
  std::vector<int> free_list(fn_free, 0);
  a.dof_map.assign(fn_free, 0);
  testing::internal::CaptureStdout();
  set_boundary_condition(free_list.data(), a.dof_map.data(), fn_free);
  fn = fn_free;
  DmatTable Dmat;
  make_Dmat(Dmat);
  const int entries = count_KM_entries(a.rows.row_len, a.rows.row_start, npe);
  a.rows.cols.assign(entries, 0);
  make_KM_index(a.rows.row_len, a.rows.row_start, a.rows.cols, npe);
  find_diag_index(a.rows.diag_pos, a.rows.row_len, a.rows.row_start, a.rows.cols, fn_free);
  a.K.assign(entries, 0.0);
  a.M.assign(entries, 0.0);
  calculate_KM_sparse(a.rows.row_len.data(), a.rows.row_start.data(), a.rows.cols.data(),
                      a.K.data(), a.M.data(), Dmat, npe);
  testing::internal::GetCapturedStdout();
  return a;
}

std::vector<double> times(const Assembled& a, const std::vector<double>& A, const double* x) {
  std::vector<double> y(fn_free, 0.0);
  for (int r = 0; r < fn_free; r++)
    for (int k = a.rows.row_start[r]; k < a.rows.row_start[r] + a.rows.row_len[r]; k++)
      y[r] += A[k] * x[a.rows.cols[k]];
  return y;
}

// phi^T M phi = 1 / m for the printed modal mass m of every requested mode; K phi = omega^2 M phi
// on the free DOFs (the supported rows carry the reactions); zero at the supports. Returns the
// largest relative residual ||K phi - omega^2 M phi|| / ||K phi||.
double check_modes(const EigenRun& r, const Assembled& a, double rigid_below) {
  double worst = 0.0;
  for (int k = 0; k < mode_num; k++) {
    const int j = mode_order[k];
    const double* phi = mode_vec.data() + static_cast<size_t>(j) * fn_free;
    const std::vector<double> Kphi = times(a, a.K, phi), Mphi = times(a, a.M, phi);
    double phiMphi = 0.0, res = 0.0, norm = 0.0;
    const double w2 = std::pow(2 * M_PI * n_freq[j], 2);
    for (int d = 0; d < fn_free; d++) {
      phiMphi += phi[d] * Mphi[d];
      if (a.dof_map[d] < 0) {
        EXPECT_EQ(phi[d], 0.0);
        continue;
      }
      res += std::pow(Kphi[d] - w2 * Mphi[d], 2);
      norm += Kphi[d] * Kphi[d];
    }
    EXPECT_EQ(r.stage.frequency[j], n_freq[j]);
    EXPECT_NEAR(phiMphi * r.stage.modal_mass[j], 1.0, 1e-12);
    if (n_freq[j] > rigid_below) worst = std::max(worst, std::sqrt(res / norm));
  }
  return worst;
}

struct AgreeCase {
  const char* name;
  bool free_model;
  int modes;
  int element_type;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const AgreeCase& c, std::ostream* os) {
  *os << c.name;
}

class EigenMethodsAgree : public testing::TestWithParam<AgreeCase> {};

// Both methods give the same lowest modes (well inside 1e-4), each mode mass-divided and solving
// the pencil; a free block reports its six rigid-body modes near 0 Hz first (of 10-node
// tetrahedra too, whose consistent mass must then be positive definite).
TEST_P(EigenMethodsAgree, OnTheRequestedModes) {
  const AgreeCase c = GetParam();
  std::vector<std::vector<double>> freq;
  for (Method method : {SUBSPACE, LANCZOS}) {
    quarzel_test::ScopedWorkDir dir;
    if (c.free_model) {
      make_free_block(c.element_type);
    } else {
      make_cantilever(20);
    }
    const EigenRun r = run_eigen(method, c.modes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(mode_num, c.modes);
    EXPECT_TRUE(std::filesystem::exists("log/result_block_model.txt"));
    const double rigid_below = c.free_model ? 1e-3 * r.freq[6] : 0.0;
    if (c.free_model) {
      for (int k = 0; k < 6; k++) EXPECT_LT(r.freq[k], rigid_below) << "rigid mode " << k;
      std::printf("    rigid-body frequencies %.2e ... %.2e Hz, first elastic %.6g Hz\n",
                  *std::min_element(r.freq.begin(), r.freq.begin() + 6),
                  *std::max_element(r.freq.begin(), r.freq.begin() + 6), r.freq[6]);
    }
    const double worst = check_modes(r, assemble_store_model(), rigid_below);
    // Subspace stops once no estimate moves by 1e-6 in an iteration; its vectors are then accurate
    // to about the square root of that. Lanczos vectors of the lowest modes are far better.
    EXPECT_LT(worst, method == SUBSPACE ? 3e-3 : 1e-6);
    std::printf("    %s method %d: largest relative residual %.3e\n", c.name, code_number(method),
                worst);
    freq.push_back(r.freq);
  }
  for (int k = c.free_model ? 6 : 0; k < c.modes; k++)
    EXPECT_NEAR(freq[0][k], freq[1][k], 1e-6 * freq[1][k]) << "mode " << k;
}

INSTANTIATE_TEST_SUITE_P(Models, EigenMethodsAgree,
                         testing::Values(AgreeCase{"cantilever", false, 6, 0},
                                         AgreeCase{"free_block", true, 10, 0},
                                         AgreeCase{"free_block_tetra10", true, 10, 2}),
                         [](const testing::TestParamInfo<AgreeCase>& test) {
                           return test.param.name;
                         });

// A free model asking for six modes or fewer wants rigid-body modes only: both methods deliver
// them near 0 Hz, and the subspace iteration stops on its first elastic estimate instead of
// running to the iteration limit.
TEST(EigenAnalysis, FreeModelWithOnlyRigidModesRequested) {
  for (Method method : {SUBSPACE, LANCZOS}) {
    quarzel_test::ScopedWorkDir dir;
    make_free_block();
    const EigenRun r = run_eigen(method, 3, 100);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(mode_num, 3);
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
    // A free steel block of 1 m has no elastic mode below several hundred Hz.
    for (int k = 0; k < 3; k++) EXPECT_LT(r.freq[k], 1.0) << k;
    if (method == SUBSPACE) {
      EXPECT_NE(r.out.find("Subspace method completed\n"), std::string::npos);
      EXPECT_LT(r.stage.passes, 50);
    }
  }
}

// Sorting: ascending, equal frequencies in computed order, not-a-number last.
TEST(EigenStage, SortedModeOrderIsStable) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> freq;
    std::vector<int> order;
  };
  const Case cases[] = {
      {{3.0, 1.0, 2.0}, {1, 2, 0}},
      {{5.0, 2.0, 5.0, 2.0, 1.0}, {4, 1, 3, 0, 2}},
      {{7.0, nan, 0.5}, {2, 0, 1}},
      {{4.0}, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted_mode_order(c.freq), c.order);
}

// The index lines list the requested modes in ascending order with their modal masses, the
// computed modes are stored lowest first, mode_num is the requested count again, and the run
// gives the same bits on one and on four threads.
TEST(EigenStage, IndexLinesStoredOrderAndThreads) {
  for (Method method : {SUBSPACE, LANCZOS}) {
    std::vector<double> freq[2], shapes[2];
    for (int t = 0; t < 2; t++) {
      quarzel_test::ScopedWorkDir dir;
      make_cantilever(10);
      const EigenRun r = run_eigen(method, 5, 100, t == 0 ? 1 : 4);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(mode_num, 5);
      EXPECT_EQ(n_freq.size(), method == SUBSPACE ? 5u : 100u);
      EXPECT_EQ(mode_vec.size(), n_freq.size() * fn_free);
      EXPECT_TRUE(std::is_sorted(n_freq.begin(), n_freq.end()));
      for (size_t k = 0; k < mode_order.size(); k++) EXPECT_EQ(mode_order[k], static_cast<int>(k));
      const std::string lines = r.out.substr(r.out.find("Sorting Eigen Values\n"));
      size_t index_lines = 0;
      for (size_t at = lines.find("index:"); at != std::string::npos;
           at = lines.find("index:", at + 1))
        index_lines++;
      EXPECT_EQ(index_lines, 5u) << lines;
      for (int k = 1; k <= 5; k++) {
        char head[64];
        std::snprintf(head, sizeof head, "index:%d,freq=%lf, modal Mass=", k, n_freq[k - 1]);
        EXPECT_NE(lines.find(head), std::string::npos) << head;
      }
      freq[t] = n_freq;
      shapes[t] = mode_vec;
    }
    EXPECT_EQ(freq[0], freq[1]);
    EXPECT_EQ(shapes[0], shapes[1]);
  }
}

// A mass that is not positive definite (negative density) ends either method as failed, with
// no result stored.
TEST(EigenStage, NonPositiveMassFailsWithoutResults) {
  for (Method method : {SUBSPACE, LANCZOS}) {
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::BlockModel m;
    m.nx = m.ny = 1;
    m.nz = 4;
    m.Lz = 4;
    m.rho = -7850;
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(2, 0.0);
    n_freq.assign(1, 42.0);
    const EigenRun r = run_eigen(method, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.out.find("not positive defin"), std::string::npos);
    EXPECT_NE(r.out.find("Eigen analysis failed: no results stored\n"), std::string::npos);
    EXPECT_EQ(n_freq, std::vector<double>(1, 42.0));
    EXPECT_EQ(mode_num, 2);
    EXPECT_EQ(fn, fn_free);
  }
}

// A free model estimates the Lanczos shift with eight vectors and takes it from the seventh
// estimate (the first elastic one); the subspace iteration moves its shift the same way.
TEST(EigenAnalysis, FreeModelShiftFollowsTheFirstElasticEstimate) {
  double first_elastic = 0.0;
  for (Method method : {LANCZOS, SUBSPACE}) {
    quarzel_test::ScopedWorkDir dir;
    make_free_block();
    const EigenRun r = run_eigen(method, 8);
    ASSERT_TRUE(r.ok);
    if (method == LANCZOS) {
      first_elastic = r.freq[6];
      const std::string estimates = r.out.substr(0, r.out.find("Lanczos Start:"));
      size_t lines = 0;
      for (size_t at = estimates.find("n_freq="); at != std::string::npos;
           at = estimates.find("n_freq=", at + 1))
        lines++;
      EXPECT_EQ(lines, 4u * 8u);
    }
    const double shift = std::sqrt(r.stage.shift) / (2 * M_PI);
    // After five passes of inverse iteration the seventh estimate is a Ritz value: at or above the
    // first elastic frequency, and within 10% of it even with only two elastic vectors.
    EXPECT_GE(shift, 0.001 * first_elastic * (1 - 1e-6)) << code_number(method);
    EXPECT_LE(shift, 0.001 * first_elastic * 1.1) << code_number(method);
  }
}

// C_EIGEN_SHIFT = 0 on a model without supports would move the shift onto the rigid-body modes
// and factorise a singular stiffness (the Lanczos method then reports modes that do not exist);
// the shift stays where it was and both methods give the modes of the default shift.
TEST(EigenAnalysis, ZeroShiftFactorOnAFreeModelKeepsTheShift) {
  std::vector<double> reference;
  for (Method method : {SUBSPACE, LANCZOS}) {
    for (double factor : {0.001, 0.0}) {
      quarzel_test::ScopedWorkDir dir;
      make_free_block();
      quarzel_test::static_settings();
      ana_type = AnalysisType::eigen;
      eigen_method = method;
      mode_num = 9;
      iteration = 100;
      C_EIGEN_SHIFT = factor;
      N_THREADS = 2;
      testing::internal::CaptureStdout();
      ASSERT_TRUE(run_static_eigen());
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.find("the shift stays at") != std::string::npos, factor == 0.0);
      std::vector<double> f(n_freq.begin(), n_freq.begin() + 9);
      if (reference.empty()) reference = f;
      for (int k = 0; k < 6; k++) EXPECT_LT(f[k], 1.0) << code_number(method) << ":" << k;
      for (int k = 6; k < 9; k++)
        EXPECT_NEAR(f[k], reference[k], 1e-6 * reference[k]) << code_number(method) << ":" << k;
    }
  }
}

// The shift goes to C_EIGEN_SHIFT times the first frequency estimate. Far above the first mode
// (a hundred or a thousand times) it puts dozens of modes below it, which the factor's negative
// pivots count: both methods find the lowest ones or fail saying how many they missed, and never
// report a higher mode as a lower one. On a mode (a factor of +1 or -1) the shifted stiffness is
// nearly singular; the modes must still come out right. The reference is subspace iteration with
// the shift well below the first mode, itself checked against the Lanczos method there. The model
// is the bundled eigen cantilever with its repeated pairs of bending modes.
TEST(EigenAnalysis, NoModeIsMissedOrMisplacedWhereverTheShiftLies) {
  quarzel_test::ScopedWorkDir dir;
  make_cantilever(40);
  const EigenRun reference = run_eigen(SUBSPACE, 10);
  ASSERT_TRUE(reference.ok);
  make_cantilever(40);
  const EigenRun lanczos_reference = run_eigen(LANCZOS, 10);
  ASSERT_TRUE(lanczos_reference.ok);
  for (int k = 0; k < 10; k++)
    ASSERT_NEAR(lanczos_reference.freq[k], reference.freq[k], 1e-8 * reference.freq[k]);
  struct Case {
    Method method;
    double factor;
    bool must_succeed;
  };
  // Once: subspace iteration with 100 skipped five modes between 13 and 69 Hz and with 1000 gave
  // 2045 Hz as the first mode; the Lanczos method on the first mode gave 64.7942 Hz for 64.8020.
  const Case cases[] = {{SUBSPACE, 100, false}, {SUBSPACE, 1e3, false}, {LANCZOS, 100, false},
                        {LANCZOS, 1e3, false},  {SUBSPACE, 1, true},    {SUBSPACE, -1, true},
                        {LANCZOS, 1, true},     {LANCZOS, -1, true}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.method == SUBSPACE ? "subspace" : "Lanczos") +
                             " with C_EIGEN_SHIFT " + std::to_string(c.factor);
    make_cantilever(40);
    const EigenRun r = run_eigen(c.method, 10, 100, 4, c.factor);
    if (!r.ok) {
      EXPECT_FALSE(c.must_succeed) << name;
      EXPECT_NE(r.out.find("modes were missed. Lower C_EIGEN_SHIFT"), std::string::npos)
          << name << "\n"
          << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
      continue;
    }
    ASSERT_EQ(r.freq.size(), 10u) << name;
    for (int k = 0; k < 10; k++)
      EXPECT_NEAR(r.freq[k], reference.freq[k], 1e-7 * reference.freq[k]) << name << " mode " << k;
  }
}

}  // namespace

namespace {

// Both methods report their iterations (and Lanczos its steps) to a progress that watches, with
// the frequencies of a run without one; asked to stop at an iteration they end there with
// "Analysis cancelled" and no failure message.
TEST(EigenAnalysisProgress, IterationsAreReportedAndCancelStopsThere) {
  for (Method method : {SUBSPACE, LANCZOS}) {
    quarzel_test::ScopedWorkDir dir;
    make_cantilever(10);
    const EigenRun plain = run_eigen(method, 2);
    ASSERT_TRUE(plain.ok) << plain.out;
    std::vector<std::string> phases;
    AnalysisProgress watch;
    watch.report = [&](const char* phase, double) {
      if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    };
    make_cantilever(10);
    const EigenRun watched = run_eigen(method, 2, 100, 4, 0.001, &watch);
    ASSERT_TRUE(watched.ok);
    EXPECT_EQ(watched.freq, plain.freq);
    for (const char* phase : {"numbering", "assembly", "eigen iteration 0", "eigen iteration 1"})
      EXPECT_NE(std::find(phases.begin(), phases.end(), phase), phases.end()) << phase;
    if (method == LANCZOS) {
      EXPECT_NE(std::find(phases.begin(), phases.end(), "mass factorisation"), phases.end());
      EXPECT_TRUE(std::any_of(phases.begin(), phases.end(), [](const std::string& p) {
        return p.rfind("Lanczos step ", 0) == 0;
      }));
    }

    bool stop = false;
    AnalysisProgress cancel;
    cancel.report = [&](const char* phase, double) {
      stop = stop || std::string(phase) == "eigen iteration 2";
    };
    cancel.cancelled = [&] { return stop; };
    make_cantilever(10);
    const EigenRun cancelled = run_eigen(method, 2, 100, 4, 0.001, &cancel);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.stage.passes, 2);
    EXPECT_NE(cancelled.out.find("Analysis cancelled\n"), std::string::npos);
    EXPECT_EQ(cancelled.out.find("failed"), std::string::npos);
  }
}

}  // namespace
