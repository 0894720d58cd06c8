// A run that fails exits with status 1, says so in its summary, and leaves the result files of
// the run before it as they were: a disk that fills, a time step that makes the state grow
// without bound, a load step that cannot be solved. Where steps before the failure are sound,
// they go to a file of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program_run.h"
#include "common/scoped_work_dir.h"

namespace {

namespace fs = std::filesystem;

// A steel column 0.1 x 0.1 x 0.4 m of 2 x 2 x 8 hexahedra, clamped at its base and pushed
// sideways at its top.
const char* const kColumn = R"(material_info
  STEEL 7850 2.1e11 0.3
%
part_info
  col blue STEEL RECT 0.1 0.1 0.4 2 2 8 0 0 0 0 0 0
%
boundary_condition
  clamp xy inf 0 0 0 0 0 0
%
apply_force
  tip area x 1e4 -1 1 -1 1 0.4 0.4
%
step_num 2 0
iteration 20 0
END
)";

// text with its first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? "" : text.replace(at, from.size(), to);
}

// The column's explicit settings: time step dt to end_time, a frame every 10 steps, and a step
// above the stable one run anyway.
std::string column_analysis(const char* dt, const char* end_time) {
  return std::string("m explicit\nd_time ") + dt + "\nend_time " + end_time +
         "\noutput_frequency 10\nC_alfa 0\nGravity off\nPlastic off\nElement_contact off\n" +
         "Unstable_step go_on\nEND\n";
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bundled settings with the given lines replaced.
void install_settings(const std::vector<std::pair<std::string, std::string>>& replace) {
  fs::create_directories("setting");
  std::string settings = read_text(quarzel_test::source_path("setting/setting.txt"));
  for (const auto& [from, to] : replace) {
    const std::size_t at = settings.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    settings.replace(at, from.size(), to);
  }
  std::ofstream("setting/setting.txt") << settings;
}

// The displacement columns of a result or history file: one vector per result set.
std::vector<std::vector<double>> mode_vectors(const std::string& path) {
  std::istringstream in(read_text(path));
  std::string line;
  int sets = 0;
  while (std::getline(in, line) && line != "mode_num") continue;
  in >> sets;
  while (std::getline(in, line) && line != "mode_vec") continue;
  std::vector<std::vector<double>> v(sets > 0 ? sets : 0);
  while (std::getline(in, line) && line != "%") {
    std::istringstream row(line);
    for (std::vector<double>& column : v) row >> column.emplace_back();
  }
  return v;
}

struct FailedRun {
  const char* what;
  const char* analysis;
  std::string model;
  std::string analysis_info;  // empty: none
  const char* shell_prefix;
  const char* message;
};

void PrintTo(const FailedRun& r, std::ostream* os) {
  *os << r.what;
}

class FailedRunTest : public testing::TestWithParam<FailedRun> {};

TEST_P(FailedRunTest, ExitsOneAndKeepsThePreviousResults) {
  const FailedRun& r = GetParam();
  quarzel_test::ScopedWorkDir dir;
  // The in-core solver writes no factor file, so that a small disk fails at the result files.
  install_settings({{"SOLVER AUTO", "SOLVER SPARSE"}});
  std::ofstream("m.txt") << r.model;
  if (!r.analysis_info.empty()) std::ofstream("m.ana") << r.analysis_info;
  const std::vector<std::string> previous = {"log/result_m.txt", "log/disp_m.txt", "log/Q.txt",
                                             "log/integ_stress.txt"};
  for (const std::string& f : previous) std::ofstream(f) << "the previous run's " << f << "\n";
  const quarzel_test::ProgramRun run = quarzel_test::run_quarzel(
      {"--batch", r.analysis, "m.txt", "--summary", "run.json"}, r.shell_prefix);
  EXPECT_EQ(run.status, 1) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
  EXPECT_NE(run.out.find(r.message), std::string::npos)
      << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
  std::ifstream summary("run.json");
  ASSERT_TRUE(summary.good());
  const nlohmann::json s = nlohmann::json::parse(summary);
  EXPECT_EQ(s.at("status"), "failure");
  EXPECT_EQ(s.at("exit_status"), 1);
  for (const std::string& f : previous)
    EXPECT_TRUE(read_text(f) == "the previous run's " + f + "\n") << f << " was overwritten";
  for (const fs::directory_entry& e : fs::directory_iterator("log"))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// A file may grow to 20 kB: the result and history files of this model do not fit, its Q.txt does.
const char* const kSmallDisk = "trap '' XFSZ; ulimit -f 20; ";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRunTest,
    testing::Values(
        FailedRun{"static_disk_full", "static", kColumn, "", kSmallDisk,
                  "result_m.txt: the file could not be written completely"},
        FailedRun{"nonlinear_disk_full", "nonlinear", kColumn, "", kSmallDisk,
                  "none of them is replaced"},
        FailedRun{"explicit_disk_full", "explicit", kColumn, column_analysis("1e-7", "2e-5"),
                  kSmallDisk, "disp_m.txt: the file could not be written completely"},
        // Once exit 0 with a zero displacement, or a part missing from the model.
        FailedRun{"static_support_beside_the_mesh", "static",
                  with(kColumn, "clamp xy inf 0 0 0 0 0 0", "clamp xy inf 0 0 0 0 0 -1"), "", "",
                  "boundary condition 1 (clamp) selects no node"},
        FailedRun{"eigen_support_beside_the_mesh", "eigen-lanczos",
                  with(kColumn, "clamp xy inf 0 0 0 0 0 0", "clamp xy inf 0 0 0 0 0 -1"), "", "",
                  "boundary condition 1 (clamp) selects no node"},
        FailedRun{"static_load_beside_the_mesh", "static", with(kColumn, "0.4 0.4\n", "0.5 0.6\n"),
                  "", "", "force 1 (tip) reaches no node: its box holds no node"},
        FailedRun{"explicit_load_beside_the_mesh", "explicit",
                  with(kColumn, "0.4 0.4\n", "0.5 0.6\n"), column_analysis("1e-7", "2e-5"), "",
                  "force 1 (tip) reaches no node"},
        // Once exit 0 and success, the run without the record the reader left out.
        FailedRun{"static_load_record_left_out", "static",
                  with(kColumn, "tip area x", "tip area w"), "", "",
                  "1 record(s) of the model were left out"},
        FailedRun{"eigen_support_record_left_out", "eigen-subspace",
                  with(kColumn, "clamp xy inf", "clamp zx inf"), "", "",
                  "1 record(s) of the model were left out"},
        FailedRun{"part_without_elements", "check", with(kColumn, "0.4 2 2 8", "0.4 2 0 8"), "", "",
                  "part 1 (col, type RECT) gives no elements"},
        // Once 2 all-zero load steps written over the previous results.
        FailedRun{"nonlinear_without_support", "nonlinear",
                  with(kColumn, "  clamp xy inf 0 0 0 0 0 0\n", ""), "", "",
                  "the stiffness matrix is singular"},
        // Once 5000 iterations before the failure.
        FailedRun{"nonlinear_without_load", "nonlinear",
                  with(kColumn, "  tip area x 1e4 -1 1 -1 1 0.4 0.4\n", ""), "", "",
                  "the model carries no load"},
        // Once exit 0, the column bending against its load.
        FailedRun{"nonlinear_negative_modulus", "nonlinear", with(kColumn, "2.1e11", "-2.1e11"), "",
                  "", "Young's modulus E=-2.100000e+11 is not a positive number"},
        // Once blamed on the density ("damping -nan").
        FailedRun{"explicit_incompressible", "explicit", with(kColumn, "0.3\n", "0.5\n"),
                  column_analysis("1e-7", "2e-5"), "",
                  "Poisson's ratio nyu=5.000000e-01 is not between -1 and 0.5"},
        FailedRun{"explicit_step_above_the_stable_one", "explicit", kColumn,
                  column_analysis("1e-5", "2e-3"), "", "grows without bound"}),
    [](const testing::TestParamInfo<FailedRun>& test) { return std::string(test.param.what); });

// The bundled strip with three iterations a step and a tolerance that the first load steps meet
// and a later one does not: the run fails, the files of the run before stay, and the converged
// steps go to log/failed_disp_m.txt, each equal to the step a run given all the iterations it
// needs computes.
TEST(FailedNonlinearRun, KeepsItsConvergedStepsApart) {
  quarzel_test::ScopedWorkDir dir;
  install_settings({{"NL_CONV 0.001", "NL_CONV 2e-5"}});
  const std::string strip = read_text(quarzel_test::source_path("data/elastica_cantilever.txt"));
  std::string few = strip;
  few.replace(few.find("iteration 20 0"), 14, "iteration 3 0");
  std::ofstream("m.txt") << strip;
  ASSERT_EQ(quarzel_test::run_quarzel({"--batch", "nonlinear", "m.txt"}).status, 0);
  const std::vector<std::vector<double>> converged = mode_vectors("log/result_m.txt");
  const std::string previous = read_text("log/result_m.txt");
  std::ofstream("m.txt") << few;
  const quarzel_test::ProgramRun run = quarzel_test::run_quarzel({"--batch", "nonlinear", "m.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(read_text("log/result_m.txt") == previous);
  const std::vector<std::vector<double>> kept = mode_vectors("log/failed_disp_m.txt");
  ASSERT_EQ(converged.size(), 20u);
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), 20u);
  for (std::size_t k = 0; k < kept.size(); k++) {
    ASSERT_EQ(kept[k].size(), converged[k].size());
    double largest = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < kept[k].size(); i++) {
      largest = std::max(largest, std::fabs(converged[k][i]));
      worst = std::max(worst, std::fabs(kept[k][i] - converged[k][i]));
    }
    EXPECT_LT(worst, 1e-3 * largest) << "step " << k + 1;
  }
}

}  // namespace
