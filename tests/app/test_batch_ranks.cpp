// Batch runs on several ranks started by mpirun: the static result of the distributed solver is
// that of the sparse solver in one process, a run that fails on the ranks ends all of them with
// status 1, and no run leaves a factor file of its own in log/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "common/scoped_work_dir.h"

namespace {

using nlohmann::json;
using quarzel_test::ProgramRun;
using quarzel_test::ScopedWorkDir;

// A steel block 1 x 0.6 x 3 m of 3 x 2 x 9 hexahedra pulled sideways at its top, clamped at its
// base unless `supported` is false.
void write_block_model(bool supported) {
  std::ofstream f("block.txt");
  f << "material_info\n  STEEL 7850 2.1e11 0.3\n%\n"
    << "part_info\n  block blue STEEL RECT 1 0.6 3 3 2 9 0 0 0 0 0 0\n%\n";
  if (supported) f << "boundary_condition\n  base xy inf 0 0 0 0 0 0\n%\n";
  f << "apply_force\n  top area x 1e4 -1 2 -1 2 3 3\n%\nEND\n";
}

// The bundled settings with the given solver and MEMORY_SIZE, on one thread.
void write_settings(const std::string& solver, double memory_mb) {
  std::filesystem::create_directories("setting");
  std::ifstream in(quarzel_test::source_path("setting/setting.txt"));
  std::ofstream out("setting/setting.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SOLVER", 0) == 0) line = "SOLVER " + solver;
    if (line.rfind("MEMORY_SIZE", 0) == 0) line = "MEMORY_SIZE " + std::to_string(memory_mb);
    if (line.rfind("N_THREADS", 0) == 0) line = "N_THREADS 1";
    out << line << "\n";
  }
}

json read_json(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

int factor_files() {
  return static_cast<int>(std::count_if(
      std::filesystem::directory_iterator("log"), std::filesystem::directory_iterator(),
      [](const auto& e) { return e.path().filename().string().rfind("ooc.", 0) == 0; }));
}

int lines_matching(const std::string& out, const std::string& line) {
  const std::regex pattern("(^|\n)" + line + "\n");
  return static_cast<int>(
      std::distance(std::sregex_iterator(out.begin(), out.end(), pattern), std::sregex_iterator()));
}

double max_value(const json& summary, const char* key) {
  return summary.at("result_sets").at(0).at(key).at("value").get<double>();
}

// Rank 0 alone prints the log: each line of the run appears once.
TEST(BatchOnRanks, StaticResultIsTheSparseSolversOfOneProcess) {
  ScopedWorkDir dir;
  write_block_model(true);
  write_settings("SPARSE", 8000);
  const ProgramRun one = quarzel_test::run_quarzel(
      {"--batch", "static", "block.txt", "--summary", "sparse.json"}, "", "err.txt");
  ASSERT_EQ(one.status, 0) << one.out;
  write_settings("MUMPS", 8000);
  const ProgramRun two = quarzel_test::run_quarzel_on_ranks(
      2, {"--batch", "static", "block.txt", "--summary", "mumps.json"}, "err.txt");
  ASSERT_EQ(two.status, 0) << two.out;
  EXPECT_EQ(lines_matching(two.out, "Static Analysis Start"), 1) << two.out;
  EXPECT_EQ(lines_matching(two.out,
                           "Solver: MUMPS \\(distributed multifrontal LDL\\^T\\), 2 "
                           "rank\\(s\\) x 1 thread\\(s\\)"),
            1)
      << two.out;
  const json sparse = read_json("sparse.json"), mumps = read_json("mumps.json");
  for (const char* key : {"max_displacement", "max_von_mises"})
    EXPECT_NEAR(max_value(mumps, key), max_value(sparse, key), 1e-10 * max_value(sparse, key))
        << key;
}

struct RanksCase {
  const char* name;
  bool supported;
  double memory_mb;
  int status;
};

class BatchOnRanksEnds : public testing::TestWithParam<RanksCase> {};

// A singular model fails on the ranks with status 1 and ends every rank (a rank left waiting
// would keep mpirun running until the timeout's 124); in core or out of core, no factor file is
// left behind.
TEST_P(BatchOnRanksEnds, WithItsStatusAndNoFactorFile) {
  const RanksCase c = GetParam();
  ScopedWorkDir dir;
  write_block_model(c.supported);
  write_settings("MUMPS", c.memory_mb);
  const ProgramRun run = quarzel_test::run_quarzel_on_ranks(
      2, {"--batch", "static", "block.txt", "--summary", "run.json"}, "err.txt");
  EXPECT_EQ(run.status, c.status) << run.out;
  EXPECT_EQ(read_json("run.json").at("exit_status").get<int>(), c.status);
  EXPECT_EQ(factor_files(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, BatchOnRanksEnds,
                         testing::Values(RanksCase{"SingularInCore", false, 8000, 1},
                                         RanksCase{"SingularOutOfCore", false, 0.001, 1},
                                         RanksCase{"SupportedOutOfCore", true, 0.001, 0}),
                         [](const testing::TestParamInfo<RanksCase>& test) {
                           return std::string(test.param.name);
                         });

// A usage error on rank 0 ends the other ranks too.
TEST(BatchOnRanks, UsageErrorEndsEveryRank) {
  ScopedWorkDir dir;
  const ProgramRun run = quarzel_test::run_quarzel_on_ranks(2, {"--batch", "statics"});
  EXPECT_EQ(run.status, 2) << run.out;
}

}  // namespace
