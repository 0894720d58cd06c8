/*
 * Checks how the program's arguments become a CommandLine, in process and without starting the
 * program. The tests go through one helper that builds an argument vector for the parser, then
 * compare the mode, analysis, model, snapshot or error text it returns. Accepted and rejected
 * lines sit in two tables, so a new option usually needs a row in each. Further tests tie each
 * batch name to the function it runs and to its entry in the help text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/analysis_commands.h"
#include "app/command_line.h"

namespace {

using quarzel::RunMode;

// The pointers in argv refer to the strings of args, so the program name goes in before they are
// taken; a later insert could move the strings. Both vectors die on return, so the result must
// hold copies, not pointers into argv. No null pointer ends the array: argc alone marks its end.
quarzel::CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quarzel");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return quarzel::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

struct ParseCase {
  std::vector<std::string> args;
  RunMode mode;
  const char* analysis;  // batch analysis name, or "" for none
  std::string model;
  std::string snapshot;
};

TEST(CommandLine, ValidLines) {
  // The 255-character path is the longest accepted; the error table holds the 256-character one.
  // Without a model argument the model stays empty, and a help or version request wins over an
  // unknown analysis or a model before it.
  const ParseCase cases[] = {
      {{}, RunMode::window, "", "", ""},
      {{"model.txt"}, RunMode::window, "", "model.txt", ""},
      {{"--batch", "static"}, RunMode::batch, "static", "", ""},
      {{"--batch", "eigen-subspace", "a.txt"}, RunMode::batch, "eigen-subspace", "a.txt", ""},
      {{"--batch", "eigen-lanczos", "a.txt"}, RunMode::batch, "eigen-lanczos", "a.txt", ""},
      {{"--batch", "nonlinear", "a.txt"}, RunMode::batch, "nonlinear", "a.txt", ""},
      {{"--batch", "explicit"}, RunMode::batch, "explicit", "", ""},
      {{"--batch", "check", "a.txt", "--snapshot", "v.png"},
       RunMode::batch,
       "check",
       "a.txt",
       "v.png"},
      {{"--batch", "check", "--snapshot", "v.png", "a.txt"},
       RunMode::batch,
       "check",
       "a.txt",
       "v.png"},
      {{"--batch", "static", "--snapshot", "v.png"}, RunMode::batch, "static", "", "v.png"},
      {{"--batch", "static", std::string(255, 'm')},
       RunMode::batch,
       "static",
       std::string(255, 'm'),
       ""},
      {{"--help"}, RunMode::help, "", "", ""},
      {{"-h"}, RunMode::help, "", "", ""},
      {{"--batch", "bogus", "--help"}, RunMode::help, "", "", ""},
      {{"--version"}, RunMode::version, "", "", ""},
      {{"model.txt", "--version"}, RunMode::version, "", "", ""},
  };
  for (const ParseCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    const quarzel::CommandLine got = parse(c.args);
    EXPECT_EQ(got.mode, c.mode) << line << got.error;
    // The analysis pointer is null when no batch analysis was chosen; the std::string makes this
    // compare text, not addresses.
    EXPECT_EQ(got.analysis ? got.analysis->batch_name : "", std::string(c.analysis)) << line;
    EXPECT_EQ(got.model, c.model) << line;
    EXPECT_EQ(got.snapshot, c.snapshot) << line;
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  const char* error;
};

TEST(CommandLine, UsageErrors) {
  // Names are case-sensitive, an empty snapshot name counts as missing, and --batch after a model
  // is an unknown option.
  const ErrorCase cases[] = {
      {{"--batch"}, "--batch needs an analysis"},
      {{"--batch", "statics"}, "unknown analysis statics"},
      {{"--batch", "Static"}, "unknown analysis Static"},
      {{"--batch", "static", "a.txt", "b.txt"}, "more than one model file: a.txt and b.txt"},
      {{"a.txt", "b.txt"}, "more than one model file: a.txt and b.txt"},
      {{"--batch", "static", "--snapshot"}, "--snapshot needs a file name"},
      {{"--batch", "static", "--snapshot", ""}, "--snapshot needs a file name"},
      {{"--batch", "static", "--snapshot", "a.png", "--snapshot", "b.png"},
       "--snapshot given twice"},
      {{"--snapshot", "a.png"}, "--snapshot needs --batch"},
      {{"a.txt", "--batch", "static"}, "unknown option --batch"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--batch", "static", "-x"}, "unknown option -x"},
      {{""}, "the model path is empty"},
      {{std::string(256, 'm')}, "the model path is longer than 255 characters"},
      {{"--batch", "check", std::string(300, 'm')}, "the model path is longer than 255 characters"},
  };
  for (const ErrorCase& c : cases) {
    const quarzel::CommandLine got = parse(c.args);
    std::string line;
    // Cut to 20 characters so that the overlong paths do not flood a failure message.
    for (const std::string& a : c.args) line += a.substr(0, 20) + " ";
    EXPECT_EQ(got.mode, RunMode::usage_error) << line;
    EXPECT_EQ(got.error, c.error) << line;
  }
}

// Each batch name runs the command of its menu entry; the model check has none.
TEST(CommandLine, AnalysisNamesRunTheirCommands) {
  const struct {
    const char* name;
    const char* menu_text;
    bool (*run)(const quarzel::AnalysisProgress*);
  } cases[] = {
      {"static", "&Static", quarzel::exec_static},
      {"eigen-subspace", "&Eigen(Subspace)", quarzel::exec_eigen_subspace},
      {"eigen-lanczos", "Eigen(&Lanczos)", quarzel::exec_eigen_lanczos},
      {"nonlinear", "&Nonlinear Static", quarzel::exec_nonlinear_static},
      {"explicit", "E&xplicit", quarzel::exec_explicit},
      {"check", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const quarzel::CommandLine got = parse({"--batch", c.name});
    // Stops here on null, since the next lines dereference the pointer.
    ASSERT_NE(got.analysis, nullptr) << c.name;
    // Two null pointers compare equal here, which is how the check's missing menu entry is
    // verified.
    EXPECT_STREQ(got.analysis->menu_text, c.menu_text) << c.name;
    // A null run in the table means not compared.
    if (c.run) {
      EXPECT_EQ(got.analysis->run, c.run) << c.name;
    }
  }
}

TEST(CommandLine, HelpListsEveryAnalysis) {
  testing::internal::CaptureStdout();
  quarzel::print_help();
  const std::string help = testing::internal::GetCapturedStdout();
  // The spaces around the name match a list entry, not the word inside a sentence.
  for (const char* name :
       {"static", "eigen-subspace", "eigen-lanczos", "nonlinear", "explicit", "check"})
    EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name;
  EXPECT_NE(help.find("--batch ANALYSIS [MODEL] [--snapshot FILE.png]"), std::string::npos);
  EXPECT_NE(help.find("data/buckle_pipe_plastic2_v207.txt"), std::string::npos);
}

}  // namespace
