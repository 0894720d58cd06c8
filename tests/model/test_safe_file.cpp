// Regular-file reads with a size cap, whole-or-nothing writes and the log-folder lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/scoped_work_dir.h"
#include "model/safe_file.h"

namespace {

using quarzel::ReadStatus;
using quarzel_test::ScopedWorkDir;

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ReadStatus read_quietly(const char* path, std::size_t cap, std::string& text, std::string& out) {
  testing::internal::CaptureStdout();
  const ReadStatus status = quarzel::read_regular_file(path, cap, text);
  out = testing::internal::GetCapturedStdout();
  return status;
}

// A FIFO, a device and a folder are refused at once (the FIFO would block an ordinary open
// until a writer came; the device would never end); a file over the cap is refused by its size.
TEST(ReadRegularFile, RefusesWhatIsNotARegularFileOfItsSize) {
  ScopedWorkDir dir;
  std::ofstream("small.txt") << "abc";
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::filesystem::create_directory("folder");
  // A sparse file: its size says too large before a byte is read.
  ASSERT_EQ(truncate((std::ofstream("big.txt"), "big.txt"), 1 << 20), 0);
  struct Case {
    const char* path;
    std::size_t cap;
    ReadStatus status;
    const char* message;
  };
  const Case cases[] = {
      {"small.txt", 3, ReadStatus::kOk, ""},
      {"small.txt", 2, ReadStatus::kTooLarge,
       "ERROR: small.txt: the file is larger than 0 MB; it is not read\n"},
      {"big.txt", 1 << 19, ReadStatus::kTooLarge, "ERROR: big.txt: the file is larger than 0 MB"},
      {"pipe", 100, ReadStatus::kNotRegular,
       "ERROR: pipe: not a regular file (a folder, pipe or device)"},
      {"/dev/zero", 100, ReadStatus::kNotRegular, "ERROR: /dev/zero: not a regular file"},
      {"folder", 100, ReadStatus::kNotRegular, "ERROR: folder: not a regular file"},
      {"missing.txt", 100, ReadStatus::kCannotOpen, ""},
  };
  for (const Case& c : cases) {
    std::string text = "stale", out;
    EXPECT_EQ(read_quietly(c.path, c.cap, text, out), c.status) << c.path;
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << c.path << ": " << out;
    EXPECT_EQ(text, c.status == ReadStatus::kOk ? "abc" : "") << c.path;
  }
}

TEST(SafeWrite, FileAppearsOnlyWhenComplete) {
  ScopedWorkDir dir;
  std::ofstream("log/out.txt") << "old";
  quarzel::SafeWrite w;
  ASSERT_TRUE(quarzel::begin_safe_write("log/out.txt", w));
  std::fputs("new", w.file);
  std::fflush(w.file);
  EXPECT_EQ(text_of("log/out.txt"), "old") << "visible before it is finished";
  ASSERT_TRUE(quarzel::finish_safe_write(w));
  EXPECT_EQ(text_of("log/out.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(w.temporary));

  ASSERT_TRUE(quarzel::begin_safe_write("log/out.txt", w));
  std::fputs("half", w.file);
  quarzel::abandon_safe_write(w);
  EXPECT_EQ(text_of("log/out.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(w.temporary));

  EXPECT_TRUE(
      quarzel::write_file_safely("log/out.txt", [](std::FILE* f) { std::fputs("whole", f); }));
  EXPECT_EQ(text_of("log/out.txt"), "whole");
}

// A full disk (here /dev/full, where every write fails) is found at the flush and reported; the
// rename never happens.
TEST(SafeWrite, FailedWriteIsReportedAndLeavesNoFile) {
  ScopedWorkDir dir;
  quarzel::SafeWrite w;
  w.path = "log/never.txt";
  w.temporary = "log/never.tmp";
  w.file = std::fopen("/dev/full", "w");
  ASSERT_NE(w.file, nullptr);
  std::fputs("text", w.file);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(quarzel::finish_safe_write(w));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("ERROR: log/never.txt: the file could not be written completely", 0), 0u)
      << out;
  EXPECT_FALSE(std::filesystem::exists("log/never.txt"));

  testing::internal::CaptureStdout();
  EXPECT_FALSE(quarzel::write_file_safely("no/folder/out.txt", [](std::FILE*) {}));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot create the temporary file"),
            std::string::npos);
}

// A second lock on the folder, from this process or another, is refused with the holder's
// process id; once the first is released the folder can be locked again.
TEST(FolderLock, SecondHolderIsRefusedWithTheFirstsProcessId) {
  ScopedWorkDir dir;
  {
    const quarzel::FolderLock first("log");
    ASSERT_TRUE(first.held);
    testing::internal::CaptureStdout();
    const quarzel::FolderLock second("log");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(second.held);
    EXPECT_EQ(out, "ERROR: the folder log is in use by another analysis (process " +
                       std::to_string(getpid()) + "); this analysis is not started\n");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::internal::CaptureStdout();
      const quarzel::FolderLock other("log");
      testing::internal::GetCapturedStdout();
      _exit(other.held ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";
  }
  const quarzel::FolderLock again("log");
  EXPECT_TRUE(again.held);

  testing::internal::CaptureStdout();
  const quarzel::FolderLock nowhere("no_such_folder");
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "cannot create the lock file no_such_folder/.lock"),
            std::string::npos);
  EXPECT_FALSE(nowhere.held);
}

// The lock needs no write access to FOLDER/.lock: a file an older run made read only (or
// another user made, here the parent as root and the child as nobody) still locks the folder.
TEST(FolderLock, TakenWhoeverMadeTheLockFile) {
  ScopedWorkDir dir;
  { const quarzel::FolderLock first("log"); }
  const bool root = geteuid() == 0;
  if (root) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::permissions("log", std::filesystem::perms::all);
  }
  ASSERT_EQ(chmod("log/.lock", root ? 0644 : 0444), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && setuid(65534) != 0) _exit(2);
    testing::internal::CaptureStdout();
    const bool held = quarzel::FolderLock("log").held;
    testing::internal::GetCapturedStdout();
    _exit(held ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was refused";
}

// The holder's id is written whole beside the lock and removed with it; while a holder has not
// written it (or left one of a process that died), the refusal names no process.
TEST(FolderLock, RefusalNamesOnlyARunningHolder) {
  ScopedWorkDir dir;
  const quarzel::FolderLock first("log");
  ASSERT_TRUE(first.held);
  EXPECT_EQ(text_of("log/.lock.owner"), std::to_string(getpid()) + "\n");
  for (const char* owner : {"", "1", "99999999\n"}) {
    std::ofstream("log/.lock.owner") << owner;
    testing::internal::CaptureStdout();
    const quarzel::FolderLock second("log");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string expected =
        std::string(owner) == "1" ? "(process 1)" : "(its process is starting)";
    EXPECT_NE(out.find(expected), std::string::npos) << owner << ": " << out;
  }
}

TEST(FolderLock, ReleaseRemovesTheOwnerFile) {
  ScopedWorkDir dir;
  { const quarzel::FolderLock lock("log"); }
  EXPECT_FALSE(std::filesystem::exists("log/.lock.owner"));
  EXPECT_TRUE(std::filesystem::exists("log/.lock"));
}

}  // namespace
