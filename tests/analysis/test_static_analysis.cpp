#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "results/result_file.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;
using quarzel_test::BlockModel;
using quarzel_test::result;

struct AnalysisRun {
  bool ok;
  std::string log;
};

AnalysisRun run_static() {
  ana_type = AnalysisType::linear_static;
  testing::internal::CaptureStdout();
  bool ok = run_static_eigen();
  return {ok, testing::internal::GetCapturedStdout()};
}

// Nodes on the plane x = L.
std::vector<int> nodes_at_x(double L) {
  std::vector<int> nodes;
  for (int n = 0; n < point_num; n++)
    if (std::fabs(node_xyz[3 * n] - L) < 1e-9) nodes.push_back(n);
  return nodes;
}

// Cantilever along x, clamped at x = 0, loaded by P in z spread over its end face.
void cantilever(int nx, int ny, int nz, double L, double b, double h, double P, int type = 0) {
  BlockModel m;
  m.nx = nx;
  m.ny = ny;
  m.nz = nz;
  m.Lx = L;
  m.Ly = b;
  m.Lz = h;
  m.element_type = type;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  quarzel_test::add_area_force(2, P, {L, L, -1, b + 1, -1, h + 1});
}

double mean_tip(int slot, double L) {
  double s = 0.0;
  std::vector<int> tip = nodes_at_x(L);
  for (int n : tip) s += result(0, n, slot);
  return s / tip.size();
}

TEST(StaticAnalysis, ConsoleOrderAndResultLayout) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  cantilever(4, 1, 1, 4.0, 1.0, 1.0, -100.0);
  AnalysisRun r = run_static();
  ASSERT_TRUE(r.ok) << r.log;
  size_t at = 0;
  for (const char* line :
       {"element_type=0\n", "diag_num=", "Boundary Condition\n", "Make [K],[M]\n",
        "K,M sparse complete\n", "Force Vector\n", "Static Analysis Start\n", "LU K_sparse\n",
        "Strain Analysis\n", "Strain Analysis Complete\n"}) {
    size_t next = r.log.find(line, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line << "\n" << r.log;
    at = next + 1;
  }
  EXPECT_NE(r.log.find("[L] division:1\n"), std::string::npos);
  EXPECT_EQ(mode_num, 6);
  EXPECT_EQ(fn, fn_free);
  ASSERT_EQ(mode_vec.size(), 6u * fn_free);
  EXPECT_EQ(mode_order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  int supported = 0;
  // A support holds the displacement; the stress of the clamped root is kept as recovered.
  for (int n : nodes_at_x(0.0)) {
    supported++;
    for (int c = 0; c < 3; c++) EXPECT_EQ(result(0, n, c), 0.0) << "node " << n;
    EXPECT_GT(result(1, n, 0), 0.0) << "node " << n;
  }
  EXPECT_EQ(supported, 4);
  EXPECT_LT(mean_tip(2, 4.0), 0.0);
}

// A bar pulled by F over its end face: sigma_x = F / A at every node and u = F L / (E A) at the
// end. With nu = 0 the clamped end does not restrain any contraction, so the field is exactly
// uniform.
TEST(StaticAnalysis, AxialBarCarriesForceOverArea) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  BlockModel m;
  m.nx = 10;
  m.ny = 2;
  m.nz = 3;
  m.Lx = 5.0;
  m.Ly = 0.4;
  m.Lz = 0.6;
  m.nu = 0.0;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  const double F = 2.4e5, A = 0.4 * 0.6;
  quarzel_test::add_area_force(0, F, {5.0, 5.0, -1, 1, -1, 1});
  AnalysisRun r = run_static();
  ASSERT_TRUE(r.ok) << r.log;
  for (int n = 0; n < point_num; n++) {
    const double x = node_xyz[3 * n];
    if (x == 0.0) continue;
    EXPECT_NEAR(result(2, n, 0), F / A, 1e-9 * F / A) << n;
    EXPECT_NEAR(result(1, n, 0), F / A, 1e-9 * F / A) << n;
    for (int c : {1, 2}) EXPECT_NEAR(result(2, n, c), 0.0, 1e-9 * F / A);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(result(3, n, c), 0.0, 1e-9 * F / A);
    EXPECT_NEAR(result(4, n, 0), F / (A * m.E), 1e-9 * F / (A * m.E));
    EXPECT_NEAR(result(0, n, 0), F * x / (m.E * A), 1e-9 * F * 5.0 / (m.E * A));
  }
}

// Timoshenko tip deflection P L^3 / (3 E I) + P L / (kappa G A) of a clamped rectangular beam,
// kappa = 10 (1 + nu) / (12 + 11 nu). The incompatible-mode hexahedron converges to it under
// refinement and is within 1% on 4 x 4 x 40 elements (L / h = 10).
TEST(StaticAnalysis, CantileverConvergesToTimoshenkoDeflection) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  const double L = 10.0, b = 1.0, h = 1.0, P = -1000.0, E = 2.1e11, nu = 0.3;
  const double I = b * h * h * h / 12, G = E / (2 * (1 + nu)),
               kappa = 10 * (1 + nu) / (12 + 11 * nu);
  const double timoshenko = P * L * L * L / (3 * E * I) + P * L / (kappa * G * b * h);
  double previous_error = 1.0;
  for (int k : {1, 2, 4}) {
    cantilever(10 * k, k, k, L, b, h, P);
    AnalysisRun r = run_static();
    ASSERT_TRUE(r.ok) << r.log;
    const double error = std::fabs(mean_tip(2, L) / timoshenko - 1.0);
    EXPECT_LT(error, previous_error) << k;
    previous_error = error;
  }
  EXPECT_LT(previous_error, 0.01);
}

// Tetrahedra converge to the same beam: the quadratic ones are within 2% already on 2 x 2 x 20
// cells, the linear ones approach from below (shear locking makes them stiff).
TEST(StaticAnalysis, TetrahedralCantileversConverge) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  const double L = 10.0, P = -1000.0, E = 2.1e11, nu = 0.3;
  const double I = 1.0 / 12, G = E / (2 * (1 + nu)), kappa = 10 * (1 + nu) / (12 + 11 * nu);
  const double timoshenko = P * L * L * L / (3 * E * I) + P * L / (kappa * G);
  struct Step {
    int type, k;
    double low, high;  // bounds of tip / Timoshenko
  };
  double previous = 0.0;
  for (const Step& s : {Step{1, 1, 0.1, 0.9}, Step{1, 2, 0.1, 0.9}, Step{1, 3, 0.1, 0.9},
                        Step{2, 1, 0.95, 1.01}, Step{2, 2, 0.98, 1.01}}) {
    cantilever(10 * s.k, s.k, s.k, L, 1.0, 1.0, P, s.type);
    AnalysisRun r = run_static();
    ASSERT_TRUE(r.ok) << r.log;
    const double ratio = mean_tip(2, L) / timoshenko;
    EXPECT_GT(ratio, s.low) << s.type << " " << s.k;
    EXPECT_LT(ratio, s.high) << s.type << " " << s.k;
    if (s.k > 1) {
      EXPECT_GT(ratio, previous) << s.type << " " << s.k;
    }
    previous = ratio;
  }
}

// A slender beam (L / h = 500, one element through) has small pivots but is no mechanism:
// its tip moves by the Euler-Bernoulli P L^3 / (3 E I) (shear adds 1e-5 of it).
TEST(StaticAnalysis, SlenderCantileverIsNotTakenForAMechanism) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  const double L = 500.0, P = -10.0, E = 2.1e11, I = 1.0 / 12;
  cantilever(500, 1, 1, L, 1.0, 1.0, P);
  AnalysisRun r = run_static();
  ASSERT_TRUE(r.ok) << r.log.substr(
      r.log.find("Error") == std::string::npos ? 0 : r.log.find("Error"), 300);
  EXPECT_NEAR(mean_tip(2, L) / (P * L * L * L / (3 * E * I)), 1.0, 0.02);
}

// The factor cut into many blocks gives the same bits as the factor kept whole.
TEST(StaticAnalysis, ManyBlocksGiveTheOneBlockResults) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings(1e6);
  cantilever(30, 2, 3, 6.0, 0.5, 0.8, 500.0);
  AnalysisRun whole = run_static();
  ASSERT_TRUE(whole.ok) << whole.log;
  const std::vector<double> whole_results = mode_vec;
  quarzel_test::static_settings(0.0);
  cantilever(30, 2, 3, 6.0, 0.5, 0.8, 500.0);
  AnalysisRun cut = run_static();
  ASSERT_TRUE(cut.ok) << cut.log;
  EXPECT_EQ(cut.log.find("[L] division:1\n"), std::string::npos);
  EXPECT_NE(cut.log.find("log/Ltemp_3.txt"), std::string::npos);
  EXPECT_EQ(mode_vec, whole_results);
}

// Running the command again renumbers from the current numbering (already sorted, so unchanged)
// and overwrites the results with the same values.
TEST(StaticAnalysis, SecondRunReproducesTheFirst) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  cantilever(8, 2, 2, 4.0, 1.0, 1.0, 100.0);
  ASSERT_TRUE(run_static().ok);
  const std::vector<double> first = mode_vec, nodes = node_xyz;
  AnalysisRun again = run_static();
  ASSERT_TRUE(again.ok) << again.log;
  EXPECT_EQ(node_xyz, nodes);
  EXPECT_EQ(mode_vec, first);
  EXPECT_EQ(mode_num, 6);
}

struct FailureCase {
  const char* name;
  std::function<void()> setup;
  const char* message;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class StaticAnalysisFailure : public testing::TestWithParam<FailureCase> {};

// A failed analysis says why, returns false and stores no results; the result file of an earlier
// run stays as it was.
TEST_P(StaticAnalysisFailure, FailsClearlyAndStoresNothing) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  const std::string result_file = result_file_path(model_file_name);
  std::ofstream(result_file) << "an earlier result\n";
  GetParam().setup();
  const std::vector<double> before = mode_vec;
  const int modes_before = mode_num;
  AnalysisRun r = run_static();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.log.find(GetParam().message), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("Strain Analysis"), std::string::npos);
  EXPECT_EQ(r.log.find("nan"), std::string::npos);
  EXPECT_EQ(mode_vec, before);
  EXPECT_EQ(mode_num, modes_before);
  EXPECT_EQ(fn, 3 * point_num);
  if (std::filesystem::exists("log")) {
    std::ifstream in(result_file);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "an earlier result");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, StaticAnalysisFailure,
    testing::Values(
        FailureCase{"unsupported",
                    [] {
                      cantilever(4, 1, 1, 4.0, 1.0, 1.0, 100.0);
                      quarzel::bc.clear();
                      quarzel::bc_num = 0;
                    },
                    "Error: the stiffness matrix is singular at equation"},
        // Supported at one corner node only: free to rotate about it.
        FailureCase{"single_node_support",
                    [] {
                      cantilever(4, 1, 1, 4.0, 1.0, 1.0, 100.0);
                      quarzel::bc[0].kind = SupportKind::volume;
                      double box[6] = {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1};
                      std::copy(box, box + 6, quarzel::bc[0].value);
                    },
                    "the model is not supported against rigid motion or is a mechanism"},
        FailureCase{"tetrahedra_unsupported",
                    [] {
                      cantilever(3, 1, 1, 3.0, 1.0, 1.0, 100.0, 1);
                      quarzel::bc.clear();
                      quarzel::bc_num = 0;
                    },
                    "Error: the stiffness matrix is singular"},
        // A node that no element uses has no stiffness at all.
        FailureCase{"node_in_no_element",
                    [] {
                      cantilever(4, 1, 1, 4.0, 1.0, 1.0, 100.0);
                      for (double c : {2.0, 5.0, 5.0}) quarzel::node_xyz.push_back(c);
                      quarzel::point_num++;
                      quarzel::fn = 3 * quarzel::point_num;
                      quarzel::mode_vec.assign(quarzel::fn, 0.0);
                    },
                    "(2.000000e+00,5.000000e+00,5.000000e+00); the model is not supported"},
        FailureCase{"disk_too_small",
                    [] {
                      cantilever(4, 1, 1, 4.0, 1.0, 1.0, 100.0);
                      quarzel::FREE_HD_SIZE = 0.0;
                    },
                    "Warning:HD空き容量が足りません。終了します。\n"},
        FailureCase{"no_log_directory",
                    [] {
                      cantilever(4, 1, 1, 4.0, 1.0, 1.0, 100.0);
                      std::filesystem::remove_all("log");
                    },
                    "Error: cannot create the factor file log/Ltemp_0.txt"},
        FailureCase{"no_mesh",
                    [] {
                      quarzel_test::clear_model();
                      quarzel::fn = 0;
                    },
                    "Error: the model has no mesh"},
        FailureCase{"negative_young_modulus",
                    [] {
                      cantilever(2, 1, 1, 2.0, 1.0, 1.0, 100.0);
                      quarzel::material[0].E = -2.1e11;
                    },
                    "Error: material 1 (): Young's modulus E=-2.100000e+11 is not a positive "
                    "number; 2 elements use it (the first is element 1)"},
        FailureCase{"poisson_ratio_one_half",
                    [] {
                      cantilever(2, 1, 1, 2.0, 1.0, 1.0, 100.0);
                      quarzel::material[0].nyu = 0.5;
                    },
                    "Poisson's ratio nyu=5.000000e-01 is not between -1 and 0.5"},
        FailureCase{"poisson_ratio_minus_one",
                    [] {
                      cantilever(2, 1, 1, 2.0, 1.0, 1.0, 100.0);
                      quarzel::material[0].nyu = -1.0;
                    },
                    "Poisson's ratio nyu=-1.000000e+00 is not between -1 and 0.5"},
        // The far end face pushed back through the near one: the last element is turned inside out.
        FailureCase{"inverted_element",
                    [] {
                      cantilever(3, 1, 1, 3.0, 1.0, 1.0, 100.0);
                      for (int n = 0; n < quarzel::point_num; n++)
                        if (quarzel::node_xyz[3 * n] > 2.5) quarzel::node_xyz[3 * n] = 1.5;
                    },
                    "Error: part 1 (): 1 elements are inverted or folded (the first is element 3)"},
        FailureCase{"folded_tetrahedron",
                    [] {
                      cantilever(2, 1, 1, 2.0, 1.0, 1.0, 100.0, 1);
                      const int* corner = &quarzel::ele_node[0];
                      for (int a = 0; a < 3; a++)
                        quarzel::node_xyz[3 * (corner[3] - 1) + a] =
                            quarzel::node_xyz[3 * (corner[0] - 1) + a];
                    },
                    "elements are inverted or folded"},
        FailureCase{"node_out_of_range",
                    [] {
                      cantilever(2, 1, 1, 2.0, 1.0, 1.0, 100.0);
                      quarzel::ele_node[5] = quarzel::point_num + 1;
                    },
                    "refers to node"}),
    [](const testing::TestParamInfo<FailureCase>& test) { return std::string(test.param.name); });

// Rigid elements are not condensed yet: the analysis runs without them and says so.
// The empty record's box is the clamped corner at the origin: the rigid element ties no free node,
// and the analysis stops instead of dropping the loads of a model meant to be loaded through it.
TEST(StaticAnalysis, RigidElementsOverSupportedNodesOnlyStopTheAnalysis) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  cantilever(4, 1, 1, 4.0, 1.0, 1.0, 100.0);
  quarzel::rigid_element.assign(1, RigidElement{});
  quarzel::rigid_element_num = 1;
  AnalysisRun r = run_static();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.log.find("Warning: rigid element 0 () selects no free node"), std::string::npos)
      << r.log;
  EXPECT_NE(r.log.find("none of the 1 rigid elements selects a free node"), std::string::npos);
}

}  // namespace
