/*
 * Checks how read_setting_file turns setting/setting.txt into the quarzel settings globals, and
 * which console lines it prints on the way. The tests build file text from the parallel label and
 * value tables, change one entry, and pass it to the fixture's read(), which writes the file, runs
 * the reader and returns the captured lines. Those lines are compared with an expected echo, and
 * then the globals are checked. The globals outlive a test, so reset_settings() has to run before
 * a read whose kept start-up values matter. A ScopedWorkDir has to exist before the read too,
 * since the path is relative.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/settings.h"

namespace {

using quarzel_test::ScopedWorkDir;

const std::vector<std::string> kLabels = {
    "MEMORY_SIZE",   "FREE_HD_SIZE",    "VIEW_FOVY", "VIEW_C_zNear", "VIEW_C_zFar", "ORDERING_TYPE",
    "C_EIGEN_SHIFT", "DIV_MEMORY_SIZE", "NL_STATIC", "NL_CONV",      "N_THREADS"};
const std::vector<std::string> kValues = {"1000",  "10000", "30",    "0.1",   "100", "LMAX",
                                          "0.001", "4",     "go_on", "0.001", "MAX"};

// The echo of kValues with N_THREADS lines left off.
const std::vector<std::string> kEcho = {
    "SETTING FILE OPEN !!", "  MEMORY_SIZE=      1000[MB]", "  FREE_HD_SIZE=     10000[MB]",
    "  VIEW_FOVY:3.0e+01",  "  VIEW_C_zNear:1.000e-01",     "  VIEW_C_zFar:1.000e+02",
    "  ORDERING_TYPE:LMAX", "  C_EIGEN_SHIFT:1.000e-03",    "  DIV_MEMORY_SIZE:4",
    "  NL_STATIC:go_on[1]", "  NL_CONV:1.000e-03"};

// Stops at the shorter of the two lists, so nine values with all eleven labels give a file that
// ends after NL_STATIC. An empty value still writes its label, a blank and the line break.
std::string settings_text(const std::vector<std::string>& labels,
                          const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < labels.size() && i < values.size(); ++i)
    text += labels[i] + " " + values[i] + "\n";
  return text;
}

// The same tokens with every line break a blank, or every blank a line break.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

std::string token_per_line(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '\n';
  return text;
}

// The index counts entries of kValues, not lines of kEcho: 5 is ORDERING_TYPE, 8 is NL_STATIC and
// 10 is N_THREADS. The echo of an entry sits one place later, because kEcho starts with the
// opening line.
std::vector<std::string> with_value(std::size_t index, const std::string& value) {
  std::vector<std::string> v = kValues;
  v[index] = value;
  return v;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line break, and the break at the end of the output adds no empty last entry,
  // so the size of the result is the number of printed lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The index counts kEcho lines, with the opening line as 0. Passing 0 and kEcho[0] changes nothing
// and only appends the thread lines, which depend on the affinity and so cannot be in the table.
std::vector<std::string> echo_with(std::size_t index, const std::string& line,
                                   const std::vector<std::string>& threads) {
  std::vector<std::string> v = kEcho;
  v[index] = line;
  v.insert(v.end(), threads.begin(), threads.end());
  return v;
}

// Puts the globals in the start-up state that the tests expect for a setting the file does not
// give. SetUp runs once per test and not once per table row, so loops call this again; otherwise a
// value from the row before could pass for a kept one.
void reset_settings() {
  quarzel::MEMORY_SIZE = 0.0;
  quarzel::FREE_HD_SIZE = 0.0;
  quarzel::VIEW_FOVY = 0.0;
  quarzel::VIEW_C_zNear = 0.0;
  quarzel::VIEW_C_zFar = 0.0;
  quarzel::ORDERING_TYPE[0] = '\0';
  quarzel::C_EIGEN_SHIFT = 0.0;
  quarzel::DIV_MEMORY_SIZE = 0;
  quarzel::NL_STATIC = 0;
  quarzel::NL_CONV = 0.0;
  quarzel::N_THREADS = 0;
  std::strcpy(quarzel::SOLVER, "SKYLINE");
  quarzel::NL_HEXA8 = 1;
}

// Each case runs in a fresh directory with no user parameters, as at the real start of the
// process, on a thread whose CPU affinity holds team_ cores: one fewer than it had (at least 1,
// at most 8), so that MAX shows the affinity and not the machine's count.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    sched_getaffinity(0, sizeof saved_affinity_, &saved_affinity_);
    // With 4 allowed cores the team is 3, with 16 it is 8, and with a single core max() keeps it
    // at 1.
    team_ = std::max(1, std::min(CPU_COUNT(&saved_affinity_) - 1, 8));
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    // Takes the first team_ cores out of the saved set instead of cores 0 to team_ - 1, which the
    // process may not be allowed to use. From allowed cores 2, 3 and 6 the team is 2 and the new
    // set is 2 and 3.
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < team_; cpu++)
      if (CPU_ISSET(cpu, &saved_affinity_)) {
        CPU_SET(cpu, &fewer);
        kept++;
      }
    sched_setaffinity(0, sizeof fewer, &fewer);
    // Only the count is set to 0 and put back in TearDown; the param vector itself is not touched.
    saved_param_num_ = quarzel::param_num;
    quarzel::param_num = 0;
    reset_settings();
  }
  // Gives the thread its full affinity back. Without this the next SetUp would save the reduced
  // set and the team would shrink by one core with each test.
  void TearDown() override {
    sched_setaffinity(0, sizeof saved_affinity_, &saved_affinity_);
    quarzel::param_num = saved_param_num_;
    reset_settings();
  }

  // Writes setting/setting.txt, reads it and returns the console lines.
  static std::vector<std::string> read(const std::string& text, bool* ok = nullptr) {
    // An existing folder is no error here, so one test can call read() several times in the same
    // directory; each call replaces the file.
    std::filesystem::create_directory("setting");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream("setting/setting.txt") << text;
    testing::internal::CaptureStdout();
    const bool result = quarzel::read_setting_file();
    const std::string out = testing::internal::GetCapturedStdout();
    if (ok) *ok = result;
    return lines_of(out);
  }

  // The echoed thread count, and a count capped at the team.
  std::string threads_line(int n) const { return "  N_THREADS:" + std::to_string(n); }
  // The count expected after the cap: with a team of 3, capped(7) is 3 and capped(2) stays 2. It
  // does not raise 0 or negative counts, so those rows state 1 themselves.
  int capped(int n) const { return std::min(n, team_); }

  int team_ = 1;

 private:
  cpu_set_t saved_affinity_;
  int saved_param_num_ = 0;
};

// One row of the echo table. The echo ends with two thread lines, first the count as requested and
// then the count in use; n_threads is the second of them, as left in the global.
struct EchoCase {
  const char* what;
  std::string file;
  std::vector<std::string> echo;
  int n_threads;
  int nl_static;
  const char* ordering_type;
};

// The relabelled rows expect unknown keys to be taken by position, while the reversed row expects
// known keys to be matched by name. The rows with other line breaks expect the same echo, so
// layout must not matter to the reader.
TEST_F(Settings, EchoLinesAndValues) {
  std::vector<std::string> relabelled;
  // Makes key0 to key10, none of which is a known label.
  for (std::size_t i = 0; i < kLabels.size(); ++i) relabelled.push_back("key" + std::to_string(i));

  const EchoCase cases[] = {
      {"MAX", settings_text(kLabels, kValues),
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
      {"64 is capped at the affinity", settings_text(kLabels, with_value(10, "64")),
       echo_with(0, kEcho[0], {"  N_THREADS:64", threads_line(team_)}), team_, 1, "LMAX"},
      {"an expression", settings_text(kLabels, with_value(10, "2*2")),
       echo_with(0, kEcho[0], {"  N_THREADS:4", threads_line(capped(4))}), capped(4), 1, "LMAX"},
      {"fraction truncated", settings_text(kLabels, with_value(10, "7.9")),
       echo_with(0, kEcho[0], {"  N_THREADS:7", threads_line(capped(7))}), capped(7), 1, "LMAX"},
      {"zero raised to 1", settings_text(kLabels, with_value(10, "0")),
       echo_with(0, kEcho[0], {"  N_THREADS:0", "  N_THREADS:1"}), 1, 1, "LMAX"},
      {"negative raised to 1", settings_text(kLabels, with_value(10, "0-3")),
       echo_with(0, kEcho[0], {"  N_THREADS:-3", "  N_THREADS:1"}), 1, 1, "LMAX"},
      {"NaN raised to 1", settings_text(kLabels, with_value(10, "0/0")),
       echo_with(0, kEcho[0], {"  N_THREADS:0", "  N_THREADS:1"}), 1, 1, "LMAX"},
      {"huge value saturates", settings_text(kLabels, with_value(10, "1e30")),
       echo_with(0, kEcho[0], {"  N_THREADS:2147483647", threads_line(team_)}), team_, 1, "LMAX"},
      {"Stop is not stop", settings_text(kLabels, with_value(8, "Stop")),
       echo_with(9, "  NL_STATIC:Stop[0]", {"  N_THREADS:MAX", threads_line(team_)}), team_, 0,
       "LMAX"},
      {"stop", settings_text(kLabels, with_value(8, "stop")),
       echo_with(9, "  NL_STATIC:stop[0]", {"  N_THREADS:MAX", threads_line(team_)}), team_, 0,
       "LMAX"},
      {"relabelled keys", settings_text(relabelled, kValues),
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
      {"keys in any order",
       settings_text({kLabels.rbegin(), kLabels.rend()}, {kValues.rbegin(), kValues.rend()}),
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
      {"CRLF line ends and blank lines", "\r\n" + settings_text(kLabels, kValues) + "\r\n",
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
      {"another ordering", settings_text(kLabels, with_value(5, "RCM")),
       echo_with(6, "  ORDERING_TYPE:RCM", {"  N_THREADS:MAX", threads_line(team_)}), team_, 1,
       "RCM"},
      {"all on one line", one_line(settings_text(kLabels, kValues)),
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
      {"every token on a line of its own", token_per_line(settings_text(kLabels, kValues)),
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
      {"relabelled on one line", one_line(settings_text(relabelled, kValues)),
       echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)}), team_, 1, "LMAX"},
  };
  for (const EchoCase& c : cases) {
    // Every row gets its own directory and start-up state, so no file or value of an earlier row
    // can satisfy its checks.
    ScopedWorkDir dir;
    reset_settings();
    bool ok = false;
    // The read has to come first, since the checks below look at the globals it fills.
    EXPECT_EQ(read(c.file, &ok), c.echo) << c.what;
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(quarzel::N_THREADS, c.n_threads) << c.what;
    EXPECT_EQ(quarzel::NL_STATIC, c.nl_static) << c.what;
    EXPECT_STREQ(quarzel::ORDERING_TYPE, c.ordering_type) << c.what;
  }
}

TEST_F(Settings, NumbersAreStored) {
  ScopedWorkDir dir;
  // The values differ from both kValues and the zeros of the reset, so a setting that was not
  // stored shows up. NL_STATIC is the exception: "stop" gives 0, which is also its start-up value.
  read(settings_text(
      kLabels, {"24000", "200000", "45", "0.5", "250", "LX", "0.25", "3", "stop", "1e-6", "2"}));
  EXPECT_EQ(quarzel::MEMORY_SIZE, 24000.0);
  EXPECT_EQ(quarzel::FREE_HD_SIZE, 200000.0);
  EXPECT_EQ(quarzel::VIEW_FOVY, 45.0);
  EXPECT_EQ(quarzel::VIEW_C_zNear, 0.5);
  EXPECT_EQ(quarzel::VIEW_C_zFar, 250.0);
  EXPECT_STREQ(quarzel::ORDERING_TYPE, "LX");
  EXPECT_EQ(quarzel::C_EIGEN_SHIFT, 0.25);
  EXPECT_EQ(quarzel::DIV_MEMORY_SIZE, 3);
  EXPECT_EQ(quarzel::NL_STATIC, 0);
  EXPECT_EQ(quarzel::NL_CONV, 1e-6);
  // On a team of one core the requested 2 is cut to 1, so the expected count goes through
  // capped().
  EXPECT_EQ(quarzel::N_THREADS, capped(2));
}

// A file that ends early: each setting it does not give keeps its start-up value, with a
// warning naming it; an empty file says so for every setting.
TEST_F(Settings, EarlyEndOfFile) {
  ScopedWorkDir dir;
  // Warnings for missing entries stand together right after the opening line, before the first
  // echo, because they are known only once the file has ended. The echo then shows the kept zeros
  // for NL_CONV and N_THREADS.
  const std::vector<std::string> after_nl_static = {
      "SETTING FILE OPEN !!",
      "  WARNING: setting/setting.txt has no line for NL_CONV; the start-up value is kept",
      "  WARNING: setting/setting.txt has no line for N_THREADS; the start-up value is kept",
      "  MEMORY_SIZE=      1000[MB]",
      "  FREE_HD_SIZE=     10000[MB]",
      "  VIEW_FOVY:3.0e+01",
      "  VIEW_C_zNear:1.000e-01",
      "  VIEW_C_zFar:1.000e+02",
      "  ORDERING_TYPE:LMAX",
      "  C_EIGEN_SHIFT:1.000e-03",
      "  DIV_MEMORY_SIZE:4",
      "  NL_STATIC:go_on[1]",
      "  NL_CONV:0.000e+00",
      "  N_THREADS:0",
      "  N_THREADS:1"};
  std::vector<std::string> first_nine(kValues.begin(), kValues.begin() + 9);
  EXPECT_EQ(read(settings_text(kLabels, first_nine)), after_nl_static);
  EXPECT_EQ(quarzel::NL_CONV, 0.0);
  EXPECT_EQ(quarzel::N_THREADS, 1);  // the start-up 0, raised to 1

  // The read above filled nine settings, and a shorter file would leave those values in place
  // instead of the start-up ones.
  reset_settings();
  const std::vector<std::string> two = read("MEMORY_SIZE 2000\nFREE_HD_SIZE 3000\n");
  // One opening line, nine warnings for the settings after FREE_HD_SIZE, and twelve echo lines:
  // ten settings plus two for the thread count. The echo therefore starts at index 1 + 9 = 10.
  ASSERT_EQ(two.size(), 1u + 9u + 12u);
  EXPECT_EQ(two[1],
            "  WARNING: setting/setting.txt has no line for VIEW_FOVY; the start-up value is kept");
  EXPECT_EQ(two[10], "  MEMORY_SIZE=      2000[MB]");
  EXPECT_EQ(two[11], "  FREE_HD_SIZE=      3000[MB]");
  EXPECT_EQ(two[15], "  ORDERING_TYPE:");
  // Nothing stands before the bracket because no word was read, and the flag is still the start-up
  // 0.
  EXPECT_EQ(two[18], "  NL_STATIC:[0]");
  EXPECT_STREQ(quarzel::ORDERING_TYPE, "");

  reset_settings();
  bool ok = false;
  const std::vector<std::string> empty = read("", &ok);
  // An empty file counts as read: the result is true and the warnings carry the message.
  EXPECT_TRUE(ok);
  ASSERT_EQ(empty.size(), 1u + 11u + 12u);
  for (std::size_t i = 0; i < kLabels.size(); ++i)
    EXPECT_EQ(empty[1 + i], "  WARNING: setting/setting.txt has no line for " + kLabels[i] +
                                "; the start-up value is kept");
  EXPECT_EQ(empty[12], "  MEMORY_SIZE=         0[MB]");
  EXPECT_EQ(empty.back(), "  N_THREADS:1");
}

// A bad value is a warning naming its line; that setting keeps its start-up value and every
// later line is read as written (once, one bad value shifted every entry after it).
TEST_F(Settings, BadValueStaysOnItsLine) {
  ScopedWorkDir dir;
  // The entry is an index into kValues. The warning holds only the middle of the message; the
  // common start and the closing note about the start-up value are added in the check.
  struct BadCase {
    std::size_t entry;
    const char* value;
    const char* warning;
  };
  const BadCase cases[] = {
      {0, "abc", "line 1: MEMORY_SIZE value \"abc\" is not a finite number"},
      {1, "nan", "line 2: FREE_HD_SIZE value \"nan\" is not a finite number"},
      {1, "inf", "line 2: FREE_HD_SIZE value \"inf\" is not a finite number"},
      {1, "1e999", "line 2: FREE_HD_SIZE value \"1e999\" is not a finite number"},
      {6, "1/0", "line 7: C_EIGEN_SHIFT value \"1/0\" is not a finite number"},
      {7, "4.5", "line 8: DIV_MEMORY_SIZE value \"4.5\" is not an integer"},
      {7, "", "line 8: DIV_MEMORY_SIZE has no value"},
  };
  for (const BadCase& c : cases) {
    reset_settings();
    std::vector<std::string> lines = read(settings_text(kLabels, with_value(c.entry, c.value)));
    // The warning comes just before the echo of its setting; every other echo is as written.
    ASSERT_GE(lines.size(), 2 + c.entry) << c.value;
    // The opening line and the echoes of the entries before it come first. For C_EIGEN_SHIFT,
    // entry 6, that is the opening line and six echoes at 1 to 6, so the warning is at index 7.
    EXPECT_EQ(lines[1 + c.entry], std::string("  WARNING: setting/setting.txt: ") + c.warning +
                                      "; the start-up value is kept")
        << c.value;
    // With the warning gone the remaining lines match the normal echo index by index, and only the
    // bad setting's own line still differs.
    lines.erase(lines.begin() + 1 + c.entry);
    const std::vector<std::string> expected =
        echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)});
    ASSERT_EQ(lines.size(), expected.size()) << c.value;
    lines[1 + c.entry] = expected[1 + c.entry];  // the bad setting's own echo shows its start value
    EXPECT_EQ(lines, expected) << c.value;
    EXPECT_EQ(quarzel::VIEW_FOVY, 30.0) << c.value;
    EXPECT_STREQ(quarzel::ORDERING_TYPE, "LMAX") << c.value;
    EXPECT_EQ(quarzel::N_THREADS, team_) << c.value;
  }
  // The last row gave DIV_MEMORY_SIZE no value, so the global still holds the 0 of that row's
  // reset.
  EXPECT_EQ(quarzel::DIV_MEMORY_SIZE, 0);
  reset_settings();
  read(settings_text(kLabels, with_value(1, "nan")));
  EXPECT_EQ(quarzel::FREE_HD_SIZE, 0.0) << "a NaN would switch the disk check off";

  // On one line, a missing value is no reason to take the next key for it.
  reset_settings();
  std::vector<std::string> without = kValues;
  without[2] = "";
  const std::vector<std::string> lines = read(one_line(settings_text(kLabels, without)));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  WARNING: setting/setting.txt: line 1: VIEW_FOVY has no value; the "
                      "start-up value is kept"),
            lines.end());
  EXPECT_EQ(quarzel::VIEW_FOVY, 0.0);
  EXPECT_EQ(quarzel::VIEW_C_zNear, 0.1);
  EXPECT_STREQ(quarzel::ORDERING_TYPE, "LMAX");
  EXPECT_EQ(quarzel::N_THREADS, team_);
}

// Values a number or word can take but the analyses cannot use are warned about in their place
// and leave the start-up value; the entries after them are read as written.
TEST_F(Settings, ValuesOutOfRangeKeepTheStartValue) {
  struct RangeCase {
    std::size_t entry;
    const char* value;
    const char* warning;
  };
  // The upper limit of 1000 divisions in the messages follows from the MEMORY_SIZE of 1000 MB in
  // kValues: 1000 divisions leave exactly 1 MB each. Changing that value changes these texts.
  const RangeCase cases[] = {
      {0, "0", "line 1: MEMORY_SIZE value \"0\" is not positive"},
      {0, "-100", "line 1: MEMORY_SIZE value \"-100\" is not positive"},
      {5, "BOGUS", "line 6: ORDERING_TYPE \"BOGUS\" is not LX, LY, LZ, LALL, LMAX or RCM"},
      {5, "lmax", "line 6: ORDERING_TYPE \"lmax\" is not LX, LY, LZ, LALL, LMAX or RCM"},
      {7, "0",
       "line 8: DIV_MEMORY_SIZE value \"0\" is not an integer from 1 to 1000 (each division of "
       "MEMORY_SIZE at least 1 MB)"},
      {7, "-3",
       "line 8: DIV_MEMORY_SIZE value \"-3\" is not an integer from 1 to 1000 (each division of "
       "MEMORY_SIZE at least 1 MB)"},
      {7, "2147483647",
       "line 8: DIV_MEMORY_SIZE value \"2147483647\" is not an integer from 1 to 1000 (each "
       "division of MEMORY_SIZE at least 1 MB)"},
  };
  for (const RangeCase& c : cases) {
    ScopedWorkDir dir;
    reset_settings();
    const std::vector<std::string> lines =
        read(settings_text(kLabels, with_value(c.entry, c.value)));
    // Room for the opening line, the echoes before the entry, the warning, and the entry's own
    // echo after it.
    ASSERT_GE(lines.size(), 3 + c.entry) << c.value;
    EXPECT_EQ(lines[1 + c.entry], std::string("  WARNING: setting/setting.txt: ") + c.warning +
                                      "; the start-up value is kept")
        << c.value;
    // The setting under test must show its reset value and the other ones the value from kValues.
    // In the MEMORY_SIZE rows the memory stays 0 and the 4 divisions are still accepted, which
    // agrees with the unchecked case after the loop.
    EXPECT_EQ(quarzel::MEMORY_SIZE, c.entry == 0 ? 0.0 : 1000.0) << c.value;
    EXPECT_STREQ(quarzel::ORDERING_TYPE, c.entry == 5 ? "" : "LMAX") << c.value;
    EXPECT_EQ(quarzel::DIV_MEMORY_SIZE, c.entry == 7 ? 0 : 4) << c.value;
    EXPECT_EQ(quarzel::NL_CONV, 0.001) << c.value;
  }
  // Below 1 MB of memory every factor is cut anyway: the division count is not checked.
  ScopedWorkDir dir;
  reset_settings();
  read(settings_text(kLabels, with_value(0, "0.001")));
  EXPECT_EQ(quarzel::MEMORY_SIZE, 0.001);
  EXPECT_EQ(quarzel::DIV_MEMORY_SIZE, 4);
}

// A settings path that is no regular file is refused at once (a FIFO would block the open).
TEST_F(Settings, NonRegularFileIsRefused) {
  ScopedWorkDir dir;
  // Makes a folder at the very path where the file is expected, along with its parent.
  std::filesystem::create_directories("setting/setting.txt");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(quarzel::read_setting_file());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: setting/setting.txt: not a regular file (a folder, pipe or device); it is not "
            "read\nSETTING FILE OPEN ERROR\n");
  // The name has to be free again before mkfifo can create the pipe there.
  std::filesystem::remove("setting/setting.txt");
  ASSERT_EQ(mkfifo("setting/setting.txt", 0600), 0);
  testing::internal::CaptureStdout();
  // No writer ever opens this pipe, so a reader that opened it before checking its type would hang
  // the test instead of failing it.
  EXPECT_FALSE(quarzel::read_setting_file());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not a regular file"), std::string::npos);
}

// SOLVER may follow N_THREADS; without it the skyline solver stays, and a word that is not a
// solver is reported and leaves it.
TEST_F(Settings, SolverIsAnOptionalLastEntry) {
  struct SolverCase {
    const char* entry;
    std::vector<std::string> echo;
    const char* solver;
  };
  const std::vector<std::string> threads = {"  N_THREADS:MAX", threads_line(team_)};
  const SolverCase cases[] = {
      {"", {}, "SKYLINE"},
      {"SOLVER SPARSE\n", {"  SOLVER:SPARSE"}, "SPARSE"},
      {"SOLVER AUTO\n", {"  SOLVER:AUTO"}, "AUTO"},
      {"SOLVER MUMPS\n", {"  SOLVER:MUMPS"}, "MUMPS"},
      {"SOLVER SKYLINE\n", {"  SOLVER:SKYLINE"}, "SKYLINE"},
      {"SOLVER sparse\n",
       {"  WARNING: setting/setting.txt: line 12: SOLVER \"sparse\" is not SKYLINE, SPARSE, "
        "MUMPS or AUTO; ignored",
        "  SOLVER:SKYLINE"},
       "SKYLINE"},
      {"SOLVER\n",
       {"  WARNING: setting/setting.txt: line 12: SOLVER has no value; the start-up value is kept",
        "  SOLVER:SKYLINE"},
       "SKYLINE"},
  };
  for (const SolverCase& c : cases) {
    ScopedWorkDir dir;
    reset_settings();
    std::vector<std::string> expected = echo_with(0, kEcho[0], threads);
    expected.insert(expected.end(), c.echo.begin(), c.echo.end());
    EXPECT_EQ(read(settings_text(kLabels, kValues) + c.entry), expected) << c.entry;
    EXPECT_STREQ(quarzel::SOLVER, c.solver) << c.entry;
  }
}

// NL_HEXA8 may follow SOLVER: INCOMPATIBLE (also without the line) or TRILINEAR; another word
// is reported and leaves the start-up choice.
TEST_F(Settings, NlHexa8IsAnOptionalLastEntry) {
  struct Hexa8Case {
    const char* entry;
    std::vector<std::string> echo;
    int hexa8;
  };
  const Hexa8Case cases[] = {
      {"", {}, 1},
      {"NL_HEXA8 TRILINEAR\n", {"  NL_HEXA8:TRILINEAR"}, 0},
      {"NL_HEXA8 INCOMPATIBLE\n", {"  NL_HEXA8:INCOMPATIBLE"}, 1},
      {"NL_HEXA8 plain\n",
       {"  WARNING: setting/setting.txt: line 12: NL_HEXA8 \"plain\" is not INCOMPATIBLE or "
        "TRILINEAR; ignored",
        "  NL_HEXA8:INCOMPATIBLE"},
       1},
  };
  for (const Hexa8Case& c : cases) {
    ScopedWorkDir dir;
    reset_settings();
    std::vector<std::string> expected =
        echo_with(0, kEcho[0], {"  N_THREADS:MAX", threads_line(team_)});
    expected.insert(expected.end(), c.echo.begin(), c.echo.end());
    EXPECT_EQ(read(settings_text(kLabels, kValues) + c.entry), expected) << c.entry;
    EXPECT_EQ(quarzel::NL_HEXA8, c.hexa8) << c.entry;
  }
}

TEST_F(Settings, OverlongOrderingTypeIsIgnored) {
  ScopedWorkDir dir;
  std::vector<std::string> expected =
      echo_with(6, "  ORDERING_TYPE:", {"  N_THREADS:MAX", threads_line(team_)});
  // LMAXIMUM has 8 characters, one more than allowed. Index 6 is the place of the ORDERING_TYPE
  // echo, so the insertion puts the warning just before it. This message names neither file nor
  // line, unlike the one for a short unknown word.
  expected.insert(expected.begin() + 6,
                  "  WARNING: ORDERING_TYPE \"LMAXIMUM\" is longer than 7 characters; ignored");
  EXPECT_EQ(read(settings_text(kLabels, with_value(5, "LMAXIMUM"))), expected);
  EXPECT_STREQ(quarzel::ORDERING_TYPE, "");
}

// Tokens are read at most 259 characters at a time, so a huge token cannot overflow.
TEST_F(Settings, HugeTokenIsSplitSafely) {
  ScopedWorkDir dir;
  bool ok = false;
  // At 259 characters a piece, 1000 letters come apart into three full pieces and one of 223. The
  // checks ask only that the read succeeds, that no piece is stored as the ordering and that the
  // thread count is at least 1.
  read(settings_text(kLabels, with_value(5, std::string(1000, 'L'))), &ok);
  EXPECT_TRUE(ok);
  EXPECT_STREQ(quarzel::ORDERING_TYPE, "");
  EXPECT_GE(quarzel::N_THREADS, 1);
}

TEST_F(Settings, MissingFileFails) {
  ScopedWorkDir dir;
  // A value that is neither 0 nor the one in kValues, so the last check can tell that a failed
  // read leaves the settings alone.
  quarzel::MEMORY_SIZE = 123.0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(quarzel::read_setting_file());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "SETTING FILE OPEN ERROR\n");
  EXPECT_EQ(quarzel::MEMORY_SIZE, 123.0);
}

// The bundled settings file is complete and sized for a 24 GB machine.
TEST_F(Settings, BundledFile) {
  ScopedWorkDir dir;
  std::filesystem::create_directory("setting");
  // The reader looks below the current directory, which is the scratch folder here, so the bundled
  // file is copied to where it will look.
  std::filesystem::copy_file(quarzel_test::source_path("setting/setting.txt"),
                             "setting/setting.txt");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(quarzel::read_setting_file());
  const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
  // Opening line, ten settings, two thread lines and the solver make 14. A single warning, or an
  // NL_HEXA8 line, would change the count and move the indexes used below.
  EXPECT_EQ(lines.size(), 14u);
  EXPECT_GT(quarzel::MEMORY_SIZE, 1000.0);
  EXPECT_LT(quarzel::MEMORY_SIZE, 24000.0);
  EXPECT_GT(quarzel::FREE_HD_SIZE, quarzel::MEMORY_SIZE);
  EXPECT_STREQ(quarzel::ORDERING_TYPE, "LMAX");
  EXPECT_EQ(quarzel::NL_STATIC, 1);
  EXPECT_EQ(lines[11], "  N_THREADS:MAX");
  EXPECT_EQ(quarzel::N_THREADS, team_);
  // The bundled settings let the estimates choose the solver.
  EXPECT_EQ(lines[13], "  SOLVER:AUTO");
  EXPECT_STREQ(quarzel::SOLVER, "AUTO");
}

}  // namespace
