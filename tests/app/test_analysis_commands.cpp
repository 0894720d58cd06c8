#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/analysis_commands.h"
#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"

namespace {

using quarzel_test::ScopedWorkDir;

// The start of a process: bundled settings, then the one-node start state.
class AnalysisCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("setting");
    std::filesystem::copy_file(quarzel_test::source_path("setting/setting.txt"),
                               "setting/setting.txt");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(quarzel::read_setting_file());
    quarzel::set_startup_defaults();
    testing::internal::GetCapturedStdout();
  }
  ScopedWorkDir dir_;
};

// A task whose arrays the memory cannot hold ends with a message and a failure instead of ending
// the process: the window's worker and the batch run both go through this. Exabytes are asked
// for, which no address space gives.
TEST_F(AnalysisCommands, ATaskOutOfMemoryFailsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reports the allocation instead of failing it";
#endif
  quarzel::copy_text(quarzel::model_file_name, "m.txt", "model file name");
  testing::internal::CaptureStdout();
  const bool ok = quarzel::run_memory_guarded("static analysis", [] {
    std::vector<double> huge(std::size_t(1) << 59);
    return !huge.empty();
  });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "ERROR: m.txt: not enough memory for the static analysis; it is stopped\n");
}

TEST_F(AnalysisCommands, UpdateModelFailsOnAMissingFile) {
  quarzel::copy_text(quarzel::model_file_name, "no_such_model.txt", "model file name");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(quarzel::update_model());
  testing::internal::GetCapturedStdout();
}

// The static command leaves the eigen method of an earlier eigen command alone.
TEST_F(AnalysisCommands, StaticAfterLanczosKeepsTheEigenMethod) {
  testing::internal::CaptureStdout();
  quarzel::exec_eigen_lanczos(nullptr);
  EXPECT_EQ(quarzel::ana_type, quarzel::AnalysisType::eigen);
  EXPECT_EQ(quarzel::eigen_method, quarzel::EigenMethod::lanczos);
  quarzel::exec_static(nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(quarzel::ana_type, quarzel::AnalysisType::linear_static);
  EXPECT_EQ(quarzel::eigen_method, quarzel::EigenMethod::lanczos);
}

TEST_F(AnalysisCommands, ExplicitRunIsNotRealTime) {
  quarzel::realtime_mode = 1;
  testing::internal::CaptureStdout();
  quarzel::exec_explicit(nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(quarzel::ana_type, quarzel::AnalysisType::explicit_dynamics);
  EXPECT_EQ(quarzel::realtime_mode, 0);
}

// The view steps the analysis only after a set-up that worked.
TEST_F(AnalysisCommands, RealTimeStepIsArmedOnlyAfterASuccessfulSetUp) {
  quarzel::i_anime = 5;
  quarzel::ti_current = 7;
  testing::internal::CaptureStdout();
  const bool ok = quarzel::exec_explicit_step();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(quarzel::ana_type, quarzel::AnalysisType::explicit_dynamics);
  if (ok) {
    EXPECT_EQ(quarzel::realtime_mode, 1);
    EXPECT_EQ(quarzel::ti_current, 1);
    EXPECT_EQ(quarzel::i_anime, 1);
  } else {
    EXPECT_EQ(quarzel::realtime_mode, 0);
  }
}

}  // namespace
