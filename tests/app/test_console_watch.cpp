// The one watch of standard output that the batch summary and the window's messages share:
// every byte reaches the console unchanged, the watcher gets the lines (counter lines ending in
// "\r" too, the last line without its end at the stop), one watch at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/console_record.h"
#include "app/console_watch.h"
#include "model/report.h"

namespace quarzel {
namespace {

TEST(ConsoleWatch, PassesEveryByteAndHandsOnTheLines) {
  std::vector<std::string> lines;
  testing::internal::CaptureStdout();
  std::FILE* const plain = stdout;
  std::vector<bool> returned;
  ASSERT_TRUE(start_console_watch(1, [&](const std::string& l, bool r) {
    lines.push_back(l);
    returned.push_back(r);
  }));
  std::printf("one\n\n  2/5\r  5/5\r\nError: x");
  std::fputs("\nlast", stdout);
  stop_console_watch();
  EXPECT_EQ(stdout, plain);
  std::printf("after\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\n\n  2/5\r  5/5\r\nError: x\nlastafter\n");
  EXPECT_EQ(lines, std::vector<std::string>({"one", "  2/5", "  5/5", "Error: x", "last"}));
  // Only the counter that the next line overwrites was returned to; "\r\n" ends a line.
  EXPECT_EQ(returned, std::vector<bool>({false, true, false, false, false}));
}

// The batch record holds the watch: a second watch cannot start beside it and leaves stdout
// alone.
TEST(ConsoleWatch, OneWatchAtATime) {
  testing::internal::CaptureStdout();
  start_console_record(1);
  std::FILE* const recorded = stdout;
  int seen = 0;
  EXPECT_FALSE(start_console_watch(1, [&](const std::string&, bool) { seen++; }));
  EXPECT_EQ(stdout, recorded);
  report_error("ERROR: seen once\n");
  EXPECT_EQ(seen, 0);
  const ConsoleRecord record = stop_console_record();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: seen once\n");
  EXPECT_EQ(record.errors, std::vector<std::string>({"ERROR: seen once"}));
}

// Problems are known by the severity they are reported with, not by their words: the console
// gets every byte as given, the batch record each line of a report with its severity, and a line
// merely printed is no problem whatever it says.
TEST(ConsoleWatch, ProblemsAreTheReportedLinesWithTheirSeverity) {
  testing::internal::CaptureStdout();
  start_console_record(1);
  report_error("\nError: pivot %d is zero\n", 7);
  report_warning("  WARNING: expression \"%s\" has no value; 0.0 used\n", "(");
  report_warning("the part gets no mesh\nsecond line\n");
  std::printf("ERROR in a plain line\n");
  report(Severity::error, "Warning:HD full\n");
  const ConsoleRecord record = stop_console_record();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\nError: pivot 7 is zero\n  WARNING: expression \"(\" has no value; 0.0 used\nthe "
            "part gets no mesh\nsecond line\nERROR in a plain line\nWarning:HD full\n");
  EXPECT_EQ(record.errors, std::vector<std::string>({"Error: pivot 7 is zero", "Warning:HD full"}));
  EXPECT_EQ(record.warnings,
            std::vector<std::string>({"  WARNING: expression \"(\" has no value; 0.0 used",
                                      "the part gets no mesh", "second line"}));
}

}  // namespace
}  // namespace quarzel
