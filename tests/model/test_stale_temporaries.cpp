// The temporaries that killed runs leave in log/ are removed when the next run takes the folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/scoped_work_dir.h"
#include "model/safe_file.h"
#include "model/stale_temporaries.h"

namespace {

using quarzel_test::ScopedWorkDir;

TEST(StaleTemporaries, WriterOfEachName) {
  const struct {
    const char* name;
    long writer;
  } cases[] = {
      {"result_cantilever.txt.part1234", 1234},
      {"disp_a.b.txt.part77", 77},
      {".lock.owner.part5", 5},
      {"ooc.r0.p4321.f2.LU_0", 4321},
      {"ooc.r12.p99.f0.", 99},
      {"Ltemp_0.txt.new", 0},
      {"Wtemp_17.txt.new", 0},
      {"result.txt", -1},
      {"result.txt.part", -1},
      {"result.txt.part12a", -1},
      {".part12", -1},
      {"notes.new", -1},
      {"Ltemp_.txt.new", -1},
      {"Ltemp_0.txt", -1},
      {"ooc.r0.px.f2.LU", -1},
      {"ooc.r0.p12", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(quarzel::temporary_writer(c.name), c.writer) << c.name;
}

// A pid that ran and has ended.
long ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// Taking the folder removes the temporaries of writers that ended and the factor blocks' ones,
// and keeps the finished files, other files and the temporaries of a writer that still runs.
TEST(StaleTemporaries, RemovedWhenARunTakesTheFolder) {
  ScopedWorkDir dir;
  const std::string dead = std::to_string(ended_process());
  const std::string live = std::to_string(getpid());
  const std::string gone[] = {"log/result_a.txt.part" + dead, "log/ooc.r0.p" + dead + ".f1.LU_0",
                              "log/Ltemp_0.txt.new", "log/Wtemp_3.txt.new"};
  const std::string kept[] = {"log/result_a.txt", "log/disp_a.txt.part" + live,
                              "log/ooc.r1.p" + live + ".f1.LU_0", "log/notes.new",
                              "log/Ltemp_0.txt"};
  for (const auto& f : gone) std::ofstream(f) << "x";
  for (const auto& f : kept) std::ofstream(f) << "x";
  testing::internal::CaptureStdout();
  const quarzel::FolderLock lock("log");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(lock.held);
  for (const auto& f : gone) {
    EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_NE(out.find("Removed " + f + ", left by a run that did not finish\n"), std::string::npos)
        << out;
  }
  for (const auto& f : kept) EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

}  // namespace
