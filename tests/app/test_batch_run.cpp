#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "common/scoped_work_dir.h"
#include "model/safe_file.h"

namespace {

using quarzel_test::ScopedWorkDir;
using quarzel_test::source_path;

using quarzel_test::ProgramRun;
using quarzel_test::run_quarzel;

void install_bundled_settings() {
  std::filesystem::create_directories("setting");
  std::filesystem::copy_file(source_path("setting/setting.txt"), "setting/setting.txt");
}

TEST(BatchRun, UsageErrorsExitWithTwo) {
  ScopedWorkDir dir;
  const std::vector<std::vector<std::string>> lines = {
      {"--batch"}, {"--batch", "statics"},  {"--batch", "check", "a", "b"},
      {"--bogus"}, {"--snapshot", "x.png"}, {"--batch", "check", std::string(256, 'm')}};
  for (const auto& args : lines) {
    const ProgramRun run = run_quarzel(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << run.out;
    EXPECT_EQ(run.out.rfind("quarzel: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Usage: quarzel"), std::string::npos) << run.out;
  }
}

TEST(BatchRun, HelpAndVersion) {
  ScopedWorkDir dir;
  const ProgramRun help = run_quarzel({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("eigen-lanczos"), std::string::npos);
  const ProgramRun version = run_quarzel({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "QUARZEL ver3.01\n");
}

// A missing settings file is a failure, not a success.
TEST(BatchRun, MissingSettingsFileExitsWithOne) {
  ScopedWorkDir dir;
  const ProgramRun run = run_quarzel({"--batch", "check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "SETTING FILE OPEN ERROR\n");
}

// The model that cannot be opened stops the run before any analysis or snapshot.
TEST(BatchRun, MissingModelExitsWithOne) {
  ScopedWorkDir dir;
  install_bundled_settings();
  for (const char* analysis : {"check", "static", "explicit"}) {
    const ProgramRun run =
        run_quarzel({"--batch", analysis, "no_such_model.txt", "--snapshot", "v.png"});
    EXPECT_EQ(run.status, 1) << analysis << run.out;
    EXPECT_EQ(run.out.rfind("SETTING FILE OPEN !!\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("QUARZEL ver3.01\n"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists("v.png"));
  }
}

// A model that loads: the check reports its counts (an STL cube of 12 facets gives 12
// triangle elements of 3 nodes each) and succeeds; a failed analysis of it exits with 1.
TEST(BatchRun, CheckOfALoadableModelSucceeds) {
  ScopedWorkDir dir;
  install_bundled_settings();
  std::filesystem::create_directories("data");
  for (const char* name : {"data/stl_cube.txt", "data/cube_20mm.stl"})
    std::filesystem::copy_file(source_path(name), name);
  const ProgramRun check = run_quarzel({"--batch", "check", "data/stl_cube.txt"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("MODEL CHECK: data/stl_cube.txt\n  nodes=36 elements=12 "),
            std::string::npos)
      << check.out;
  // A surface has no stiffness: the static analysis cannot succeed.
  const ProgramRun stat = run_quarzel({"--batch", "static", "data/stl_cube.txt"});
  EXPECT_EQ(stat.status, 1) << stat.out;
}

// A model whose counts need more memory than the process may have fails with a message naming
// the file and what was being built, and the console lines before it are kept; the address
// space limit makes the allocation fail at once.
TEST(BatchRun, AModelTooLargeForMemoryFailsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the cap";
#endif
  struct Case {
    const char* text;
    const char* message;
  };
  const char* block = "part_info\nb red STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n%\n";
  const Case cases[] = {
      {"part_info\nb red STEEL RECT 1 1 1 600 600 600 0 0 0 0 0 0\n%\nEND\n",
       "ERROR: m.txt: part b: not enough memory to build its mesh; the model is not "
       "loaded\n"},
      {"mode_num 2000000000 %\n",
       "ERROR: m.txt: not enough memory for the result arrays of mode_num=26512143 (lowered "
       "from 2000000000) (2147483583 values); the model is not loaded\n"},
  };
  for (const Case& c : cases) {
    ScopedWorkDir dir;
    install_bundled_settings();
    std::string text = c.text;
    if (text.rfind("mode_num", 0) == 0) text += std::string(block) + "END\n";
    std::ofstream("m.txt") << text;
    const ProgramRun run = run_quarzel({"--batch", "check", "m.txt"}, "ulimit -v 4000000; ");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("INPUT FILE OPEN !!\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

void install_bundled_model(const char* name) {
  std::filesystem::create_directories("data");
  std::filesystem::copy_file(source_path(std::string("data/") + name), std::string("data/") + name);
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An analysis holds log/ for its whole run: a second one in the same folder stops at once with
// the folder and the holder's process id (two at once once gave wrong frequencies with exit 0).
// The check reads only and needs no lock.
TEST(BatchRun, SecondAnalysisInTheSameFolderStopsAtOnce) {
  ScopedWorkDir dir;
  install_bundled_settings();
  install_bundled_model("cantilever.txt");
  {
    testing::internal::CaptureStdout();
    const quarzel::FolderLock running("log");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(running.held);
    for (const char* analysis : {"static", "eigen-lanczos", "eigen-subspace"}) {
      const ProgramRun run = run_quarzel({"--batch", analysis, "data/cantilever.txt"});
      EXPECT_EQ(run.status, 1) << analysis << run.out;
      EXPECT_NE(run.out.find("ERROR: the folder log is in use by another analysis (process " +
                             std::to_string(getpid()) + "); this analysis is not started\n"),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.out.find("Make [K],[M]"), std::string::npos) << run.out;
    }
    EXPECT_EQ(run_quarzel({"--batch", "check", "data/cantilever.txt"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists("log/result_cantilever.txt"));
  }
  const ProgramRun free = run_quarzel({"--batch", "static", "data/cantilever.txt"});
  EXPECT_EQ(free.status, 0) << free.out;
}

// A run that fails after an earlier good one leaves that run's result file as it was; the
// eigen analyses check the disk for their factor files as the static one does.
TEST(BatchRun, FailedRunKeepsThePreviousResult) {
  ScopedWorkDir dir;
  install_bundled_settings();
  install_bundled_model("cantilever.txt");
  ASSERT_EQ(run_quarzel({"--batch", "static", "data/cantilever.txt"}).status, 0);
  const std::string good = text_of("log/result_cantilever.txt");
  ASSERT_GT(good.size(), 1000u);
  std::string settings = text_of("setting/setting.txt");
  const std::size_t at = settings.find("FREE_HD_SIZE");
  settings.replace(at, settings.find('\n', at) - at, "FREE_HD_SIZE 0");
  std::ofstream("setting/setting.txt") << settings;
  for (const char* analysis : {"static", "eigen-lanczos", "eigen-subspace"}) {
    const ProgramRun run = run_quarzel({"--batch", analysis, "data/cantilever.txt"});
    EXPECT_EQ(run.status, 1) << analysis << run.out;
    EXPECT_NE(
        run.out.find("Warning:HD空き容量が足りません。終了します。\nError: the factor files need"),
        std::string::npos)
        << analysis << run.out;
    EXPECT_EQ(text_of("log/result_cantilever.txt"), good) << analysis;
  }
  for (const auto& entry : std::filesystem::directory_iterator("log"))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// The bundled default model loads in batch mode, from the default path.
TEST(BatchRun, DefaultModelChecks) {
  const std::string model = source_path("data/buckle_pipe_plastic2_v207.txt");
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "no bundled default model";
  ScopedWorkDir dir;
  install_bundled_settings();
  std::filesystem::create_directories("data");
  for (const char* ext : {".txt", ".ana"}) {
    const std::string from = source_path(std::string("data/buckle_pipe_plastic2_v207") + ext);
    if (std::filesystem::exists(from))
      std::filesystem::copy_file(from, std::string("data/buckle_pipe_plastic2_v207") + ext);
  }
  const ProgramRun run = run_quarzel({"--batch", "check"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("MODEL CHECK: data/buckle_pipe_plastic2_v207.txt\n"), std::string::npos)
      << run.out;
}

}  // namespace
