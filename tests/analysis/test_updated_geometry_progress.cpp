// Progress and cancel of the nonlinear static and explicit drivers: a watching progress changes
// no result, the phases rise, and a cancel stops the run at its next check point without a file
// or a failure line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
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
    progress.cancelled = [this] {
      return !stop_at.empty() && !phases.empty() && phases.back() == stop_at;
    };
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

// A driver on a model: its set-up (loading and run settings) and the run itself.
struct DriverCase {
  std::function<bool()> set_up;
  std::function<bool(const AnalysisProgress*)> run;
};

// The run without a progress and with a watching one, each in a fresh folder: the same frames.
void expect_watching_changes_nothing(const DriverCase& c, WatchingProgress& w) {
  std::vector<double> frames[2];
  for (int watched = 0; watched < 2; watched++) {
    quarzel_test::ScopedWorkDir dir;
    QuietRun quiet;
    const bool ok = c.set_up() && c.run(watched ? &w.progress : nullptr);
    const std::string log = quiet.log();
    ASSERT_TRUE(ok) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_EQ(log.find("Analysis cancelled"), std::string::npos);
    frames[watched] = mode_vec;
  }
  EXPECT_EQ(frames[1], frames[0]);
}

// The run cancelled when its progress reports stop_at: it fails without a failure line or a
// file and leaves full-length vectors. Returns the run's console.
std::string expect_cancelled_at(const DriverCase& c, const std::string& stop_at) {
  quarzel_test::ScopedWorkDir dir;
  QuietRun set_up;
  const bool ready = c.set_up();
  set_up.log();
  EXPECT_TRUE(ready);
  QuietRun quiet;
  WatchingProgress w;
  w.stop_at = stop_at;
  const bool ok = c.run(&w.progress);
  const std::string log = quiet.log();
  EXPECT_FALSE(ok);
  EXPECT_NE(log.find("Analysis cancelled\n"), std::string::npos);
  for (const char* failure : {"The analysis failed", "Error:", "Warning:"})
    EXPECT_EQ(log.find(failure), std::string::npos) << failure;
  EXPECT_TRUE(no_history_files());
  EXPECT_EQ(fn, fn_free);
  return log;
}

const DriverCase elastica = {quarzel_test::load_bundled_elastica,
                             [](const AnalysisProgress* p) { return nonlinear_static(p).ok; }};

TEST(NonlinearProgress, WatchedRunKeepsItsResultsAndCancelStopsAtALoadStep) {
  WatchingProgress w;
  expect_watching_changes_nothing(elastica, w);
  for (const char* p : {"numbering", "load step 1", "load step 20"}) EXPECT_TRUE(w.saw(p)) << p;
  EXPECT_TRUE(w.rising("load step "));

  const std::string log = expect_cancelled_at(elastica, "load step 2");
  EXPECT_NE(log.find("Force Iteration: 1 "), std::string::npos);
  EXPECT_EQ(log.find("Force Iteration: 2 "), std::string::npos);
  EXPECT_EQ(log.find("NLstatic Analysis Time"), std::string::npos);
  // The loads are not left scaled to the step: P / 16 and P / 4 of P = 4375 N.
  EXPECT_EQ(force[0].value, 4375.0 / 16);
  EXPECT_EQ(force[4].value, 4375.0 / 4);
}

// The block drop cut to 801 steps (9 frames) before the impact.
bool set_up_short_drop() {
  if (!quarzel_test::set_up_bundled_explicit("block_drop")) return false;
  explicit_finish();
  std::filesystem::remove("log/disp_block_drop.txt");
  end_time = 4e-4;
  ti_current = 1;
  return true;
}

const DriverCase short_drop = {set_up_short_drop,
                               [](const AnalysisProgress* p) { return explicit_run(p); }};

TEST(ExplicitProgress, WatchedRunKeepsItsFramesAndCancelStopsAtAnOutputInterval) {
  WatchingProgress w;
  expect_watching_changes_nothing(short_drop, w);
  for (const char* p : {"explicit set-up", "time step 100 of 801", "time step 800 of 801"})
    EXPECT_TRUE(w.saw(p)) << p;
  EXPECT_TRUE(w.rising("time step "));

  const std::string log = expect_cancelled_at(short_drop, "time step 300 of 801");
  EXPECT_NE(log.find(" 300/801#"), std::string::npos);
  EXPECT_EQ(log.find(" 301/801#"), std::string::npos);
  EXPECT_EQ(log.find("Explicit Analysis Time"), std::string::npos);
  EXPECT_FALSE(explicit_state.active);
}

}  // namespace
