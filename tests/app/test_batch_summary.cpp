// The batch run's JSON summary and ParaView export: keys and values against the bundled
// cantilever's known counts and beam theory, an eigen run's frequencies and collection, and
// the summary of a failed run saying why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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
using quarzel_test::ScopedWorkDir;
using quarzel_test::source_path;

using quarzel_test::ProgramRun;

// Standard error goes to err.txt, so that out is standard output alone.
ProgramRun run_quarzel(const std::vector<std::string>& args) {
  return quarzel_test::run_quarzel(args, "", "err.txt");
}

// A working directory with the settings and data/ of the source tree.
void install_bundled_tree() {
  std::filesystem::create_directories("setting");
  std::filesystem::copy_file(source_path("setting/setting.txt"), "setting/setting.txt");
  std::filesystem::create_directory_symlink(source_path("data"), "data");
}

json read_json(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

std::vector<std::string> phase_names(const json& s) {
  std::vector<std::string> names;
  double sum = 0.0;
  for (const json& p : s.at("phases")) {
    names.push_back(p.at("name"));
    EXPECT_GE(p.at("seconds").get<double>(), 0.0);
    sum += p.at("seconds").get<double>();
  }
  // The phases run back to back from the first one's start to the end of the run.
  const double first_start =
      s.at("phases").empty() ? 0.0 : s.at("phases")[0].at("start").get<double>();
  EXPECT_NEAR(sum, s.at("total_seconds").get<double>() - first_start, 1e-6);
  return names;
}

// 4 x 4 x 40 hexahedra, 25 nodes clamped; the tip moves P L³/(3EI) + PL/(kGA) = 1.919e-5 m.
TEST(BatchSummary, StaticRunOfTheCantilever) {
  ScopedWorkDir dir;
  install_bundled_tree();
  const ProgramRun run = run_quarzel(
      {"--batch", "static", "data/cantilever.txt", "--summary", "run.json", "--vtk", "vtk"});
  ASSERT_EQ(run.status, 0) << run.out;
  const json s = read_json("run.json");
  EXPECT_EQ(s.at("status"), "success");
  EXPECT_EQ(s.at("exit_status"), 0);
  EXPECT_EQ(s.at("message"), "");
  EXPECT_EQ(s.at("model"), "data/cantilever.txt");
  EXPECT_EQ(s.at("analysis"), "static");
  EXPECT_EQ(s.at("counts"), json({{"nodes", 1025},
                                  {"elements", 640},
                                  {"element_type", 0},
                                  {"element", "hexahedron8"},
                                  {"dofs", 3075},
                                  {"free_dofs", 3000}}));
  ASSERT_EQ(s.at("result_sets").size(), 1u);
  const json& set = s.at("result_sets")[0];
  EXPECT_EQ(set.at("kind"), "static");
  EXPECT_NEAR(set.at("max_displacement").at("value").get<double>() / 1.919e-5, 1.0, 0.02);
  EXPECT_EQ(set.at("max_displacement").at("xyz")[2], 10.0);
  // The root fibres carry M c / I = 6e4 Pa; the nodal extrapolation at the clamp adds some.
  const double mises = set.at("max_von_mises").at("value");
  EXPECT_GT(mises, 5e4);
  EXPECT_LT(mises, 9e4);
  EXPECT_LT(set.at("max_von_mises").at("xyz")[2].get<double>(), 1.0 + 1e-9);
  const std::vector<std::string> expected = {
      "load",          "analysis", "numbering", "assembly",    "load_vector", "profile",
      "factorisation", "solution", "recovery",  "result_file", "vtk_export"};
  EXPECT_EQ(phase_names(s), expected);
  EXPECT_TRUE(std::filesystem::exists("vtk/cantilever.pvd"));
  EXPECT_TRUE(std::filesystem::exists("vtk/cantilever_0.vtu"));
  EXPECT_FALSE(std::filesystem::exists("run.json.tmp"));
}

// With "-" the summary is the whole of standard output (the console log goes to standard
// error); the modes come in ascending frequency, one grid each.
TEST(BatchSummary, EigenRunOnStandardOutput) {
  ScopedWorkDir dir;
  install_bundled_tree();
  const ProgramRun run = run_quarzel(
      {"--batch", "eigen-lanczos", "data/cantilever_eigen.txt", "--summary", "-", "--vtk", "m"});
  ASSERT_EQ(run.status, 0) << run.out;
  const json s = json::parse(run.out);
  const std::vector<double> f = s.at("frequencies");
  ASSERT_FALSE(f.empty());
  EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
  EXPECT_EQ(s.at("result_sets").size(), f.size());
  for (size_t k = 0; k < f.size(); k++) {
    EXPECT_EQ(s.at("result_sets")[k].at("frequency"), f[k]);
    EXPECT_EQ(s.at("result_sets")[k].count("max_von_mises"), 0u);
    EXPECT_TRUE(std::filesystem::exists("m/cantilever_eigen_" + std::to_string(k) + ".vtu"));
  }
  std::ifstream err("err.txt");
  const std::string log((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Eigen Analysis Start"), std::string::npos);
}

// An unsupported sphere: the factorisation finds the mechanism; the summary says so.
TEST(BatchSummary, AFailedRunSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--batch", "static", "data/gallery_sphere.txt"},
       "the static analysis failed: Error: pivot"},
      {{"--batch", "static", "data/no_such_model.txt"},
       "the model data/no_such_model.txt could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    ScopedWorkDir dir;
    install_bundled_tree();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--summary", "failed.json", "--vtk", "never"});
    const ProgramRun run = run_quarzel(args);
    EXPECT_EQ(run.status, 1);
    const json s = read_json("failed.json");
    EXPECT_EQ(s.at("status"), "failure");
    EXPECT_EQ(s.at("exit_status"), 1);
    EXPECT_EQ(s.at("message").get<std::string>().rfind(c.message, 0), 0u) << s.at("message");
    EXPECT_EQ(s.count("result_sets"), 0u);
    EXPECT_FALSE(std::filesystem::exists("never"));
  }
}

// A summary that cannot be written whole (the file-size limit stands in for a full disk: the
// factor files fail first, then the summary of that failure) is not left cut short under its
// name; the console says so.
TEST(BatchSummary, ASummaryThatCannotBeWrittenWholeIsNotLeft) {
  ScopedWorkDir dir;
  install_bundled_tree();
  const ProgramRun run = quarzel_test::run_quarzel(
      {"--batch", "static", "data/cantilever.txt", "--summary", "run.json"},
      "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ERROR: run.json: the file could not be written completely"),
            std::string::npos)
      << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
  EXPECT_FALSE(std::filesystem::exists("run.json"));
}

TEST(BatchSummary, OptionsNeedBatchAndAValue) {
  ScopedWorkDir dir;
  const std::vector<std::pair<std::vector<std::string>, std::string>> lines = {
      {{"--vtk", "out"}, "quarzel: --vtk needs --batch"},
      {{"--batch", "check", "--vtk"}, "quarzel: --vtk needs a folder"},
      {{"--batch", "check", "--summary"}, "quarzel: --summary needs a file name or -"},
      {{"--batch", "check", "--summary", "a", "--summary", "b"}, "quarzel: --summary given twice"}};
  for (const auto& [args, message] : lines) {
    const ProgramRun run = run_quarzel(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.rfind(message, 0), 0u) << run.out;
  }
}

}  // namespace
