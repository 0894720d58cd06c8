// Progress and cancel of the nonlinear static and explicit drivers: a watching progress changes
// no result, the phases rise, and a cancel stops the run at its next check point without a file
// or a failure line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/nonlinear_static.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "model/analysis_progress.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

// Records the phases and stops when it sees stop_at (never when it is empty).
struct WatchingProgress {
  std::vector<std::string> phases;
  std::vector<double> fractions;
  std::string stop_at;
  AnalysisProgress progress;
  WatchingProgress() {
    progress.report = [this](const char* phase, double fraction) {
      phases.push_back(phase);
      fractions.push_back(fraction);
    };
    progress.cancelled = [this] { return !stop_at.empty() && !phases.empty() && phases.back() == stop_at; };
  }
  bool saw(const std::string& phase) const {
    return std::find(phases.begin(), phases.end(), phase) != phases.end();
  }
  // The fractions of the phases named `prefix ...` (the factorisation reports its own).
  bool rising(const std::string& prefix) const {
    std::vector<double> f;
    for (std::size_t i = 0; i < phases.size(); i++)
      if (phases[i].rfind(prefix, 0) == 0) f.push_back(fractions[i]);
    return f.size() > 1 && std::is_sorted(f.begin(), f.end()) && f.back() <= 1.0;
  }
};

bool no_history_files() {
  for (const char* f : {"log/integ_stress.txt", "log/Q.txt"})
    if (std::filesystem::exists(f)) return false;
  for (const auto& e : std::filesystem::directory_iterator("log"))
    if (e.path().filename().string().rfind("disp_", 0) == 0 ||
        e.path().filename().string().rfind("result_", 0) == 0)
      return false;
  return true;
}

// The bundled elastica in its own 20 load steps.
bool load_elastica() {
  std::strcpy(model_file_name, quarzel_test::source_path("data/elastica_cantilever.txt").c_str());
  quarzel_test::static_settings(1e6, "LMAX");
  NL_CONV = 1e-3;
  NL_STATIC = 1;
  if (!load_model()) return false;
  ana_type = 2;
  return true;
}

TEST(NonlinearProgress, WatchedRunKeepsItsResultsAndCancelStopsAtALoadStep) {
  std::vector<double> plain;
  {
    quarzel_test::ScopedWorkDir dir;
    QuietRun quiet;
    const bool ok = load_elastica() && nonlinear_static();
    const std::string log = quiet.log();
    ASSERT_TRUE(ok) << log.substr(log.size() - 2000);
    plain = mode_vec;
  }
  {
    quarzel_test::ScopedWorkDir dir;
    QuietRun quiet;
    WatchingProgress w;
    const bool ok = load_elastica() && nonlinear_static(&w.progress);
    const std::string log = quiet.log();
    ASSERT_TRUE(ok) << log.substr(log.size() - 2000);
    EXPECT_EQ(mode_vec, plain);
    for (const char* p : {"numbering", "load step 1", "load step 20"}) EXPECT_TRUE(w.saw(p)) << p;
    EXPECT_TRUE(w.rising("load step "));
    EXPECT_EQ(log.find("Analysis cancelled"), std::string::npos);
  }
  quarzel_test::ScopedWorkDir dir;
  QuietRun set_up;
  const bool ready = load_elastica();
  set_up.log();
  ASSERT_TRUE(ready);
  const std::vector<double> loads = {force[0].value, force[4].value};
  QuietRun quiet;
  WatchingProgress w;
  w.stop_at = "load step 2";
  const bool ok = nonlinear_static(&w.progress);
  const std::string log = quiet.log();
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("Analysis cancelled\n"), std::string::npos);
  EXPECT_EQ(log.find("Force Iteration: 2 "), std::string::npos);
  EXPECT_EQ(log.find("NLstatic Analysis Time"), std::string::npos);
  EXPECT_EQ(log.find("The analysis failed"), std::string::npos);
  EXPECT_EQ(log.find("Warning:"), std::string::npos);
  EXPECT_TRUE(no_history_files());
  EXPECT_EQ(fn, fn_free);
  EXPECT_EQ(force[0].value, loads[0]);  // the loads are not left scaled to the step
  EXPECT_EQ(force[4].value, loads[1]);
}

bool set_up_short_drop() {
  if (!quarzel_test::set_up_bundled_explicit("block_drop")) return false;
  explicit_finish();
  std::filesystem::remove("log/disp_block_drop.txt");
  end_time = 4e-4;  // 801 steps, 9 frames
  ti_current = 1;
  return true;
}

TEST(ExplicitProgress, WatchedRunKeepsItsFramesAndCancelStopsAtAnOutputInterval) {
  std::vector<double> plain;
  {
    quarzel_test::ScopedWorkDir dir;
    QuietRun quiet;
    const bool ok = set_up_short_drop() && explicit_run();
    quiet.log();
    ASSERT_TRUE(ok);
    plain = mode_vec;
  }
  {
    quarzel_test::ScopedWorkDir dir;
    QuietRun quiet;
    WatchingProgress w;
    const bool ok = set_up_short_drop() && explicit_run(&w.progress);
    quiet.log();
    ASSERT_TRUE(ok);
    EXPECT_EQ(mode_vec, plain);
    for (const char* p : {"explicit set-up", "time step 100 of 801", "time step 800 of 801"})
      EXPECT_TRUE(w.saw(p)) << p;
    EXPECT_TRUE(w.rising("time step "));
  }
  quarzel_test::ScopedWorkDir dir;
  QuietRun set_up;
  const bool ready = set_up_short_drop();
  set_up.log();
  ASSERT_TRUE(ready);
  QuietRun quiet;
  WatchingProgress w;
  w.stop_at = "time step 300 of 801";
  const bool ok = explicit_run(&w.progress);
  const std::string log = quiet.log();
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("Analysis cancelled\n"), std::string::npos);
  EXPECT_NE(log.find(" 300/801#"), std::string::npos);
  EXPECT_EQ(log.find(" 301/801#"), std::string::npos);
  EXPECT_EQ(log.find("Explicit Analysis Time"), std::string::npos);
  EXPECT_EQ(log.find("Error:"), std::string::npos);
  EXPECT_TRUE(no_history_files());
  EXPECT_FALSE(explicit_state.active);
  EXPECT_EQ(fn, fn_free);
}

}  // namespace
