// The histories, reactions and charts of batch runs: a block crushed by a moving wall with
// --plot, --summary and --vtk (the picture's curve and axis text, the history file read back
// against the summary), a nonlinear strip's load steps, the static cantilever's reactions.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "common/scoped_work_dir.h"
#include "model/history_table.h"
#include "results/history_file.h"

namespace {

using nlohmann::json;
using quarzel_test::ProgramRun;
using quarzel_test::ScopedWorkDir;
using quarzel_test::source_path;

ProgramRun run_quarzel(const std::vector<std::string>& args) {
  return quarzel_test::run_quarzel(args, "", "err.txt");
}

void install_settings() {
  std::filesystem::create_directories("setting");
  std::filesystem::copy_file(source_path("setting/setting.txt"), "setting/setting.txt");
}

json read_json(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

// A steel block 20 x 20 x 40 mm on the floor, crushed by a plane wall coming down at 5 m/s,
// with plasticity and linear hardening.
void write_crushed_block() {
  std::ofstream("block.txt") << "material_info\n  STEEL 7800 2.06e11 0.3\n%\n"
                                "parameter\n  mm 0.001\n%\n"
                                "part_info\n  block blue STEEL RECT 20*mm 20*mm 40*mm 2 2 4 0 0 0 "
                                "0 0 0\n%\n"
                                "boundary_condition\n  floor xy inf 0 0 0 0 0 0\n%\nEND\n";
  std::ofstream("block.ana") << "block explicit\nd_time 1e-7\nend_time 2e-4\noutput_frequency 200\n"
                                "C_alfa 0.0\nGravity off\nPlastic on\nElement_contact off\n"
                                "MATERIAL_EXTRA_INFO\nSTEEL 7.923e10 2.35e8 2e9\n%\n"
                                "RIGID_WALL\ntop plane z - 2e-3 0.3 0.1 1e9 -0.1 0.1 -0.1 0.1 "
                                "0.04 0.05 0 0 -5*time\n%\nEND\n";
}

// Strongly coloured pixels (the curve), columns that hold one, and dark grey pixels (text).
struct Pixels {
  int coloured = 0, columns = 0, dark = 0;
};

Pixels count_pixels(const QImage& image, int x0, int y0, int x1, int y1) {
  Pixels p;
  for (int x = x0; x < x1; x++) {
    bool column = false;
    for (int y = y0; y < y1; y++) {
      const QColor c = image.pixelColor(x, y);
      const int hi = std::max({c.red(), c.green(), c.blue()});
      const int lo = std::min({c.red(), c.green(), c.blue()});
      if (hi - lo > 90) {
        p.coloured++;
        column = true;
      } else if (hi < 110) {
        p.dark++;
      }
    }
    p.columns += column;
  }
  return p;
}

double column_max(const quarzel::HistoryTable& t, const std::string& name) {
  const int c = t.find(name);
  double most = -HUGE_VAL;
  for (std::size_t r = 0; r < t.row_count(); r++) most = std::max(most, t.at(r, c));
  return most;
}

TEST(BatchHistory, WallCrushPlotAndHistoryFileAgreeWithTheSummary) {
  ScopedWorkDir dir;
  install_settings();
  write_crushed_block();
  // Without a runtime folder named, as for root in a plain shell: the toolkit finds one and has
  // nothing to say among the console's lines.
  const ProgramRun run =
      quarzel_test::run_quarzel({"--batch", "explicit", "block.txt", "--plot", "crush.png",
                                 "--summary", "run.json", "--vtk", "vtk"},
                                "unset XDG_RUNTIME_DIR; ", "err.txt");
  ASSERT_EQ(run.status, 0) << run.out;
  std::ifstream err("err.txt");
  const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;
  // The picture: 1200 x 800, a curve across most of the plot, text left of and below it.
  const QImage image("crush.png");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1200, 800));
  const Pixels plot = count_pixels(image, 120, 60, 1150, 680);
  EXPECT_GT(plot.coloured, 1000);
  EXPECT_GT(plot.columns, 700);
  EXPECT_GT(count_pixels(image, 0, 60, 110, 680).dark, 400);
  EXPECT_GT(count_pixels(image, 120, 690, 1150, 740).dark, 400);
  // The history file against the summary.
  quarzel::HistoryTable t;
  ASSERT_TRUE(quarzel::read_history_file("log/history_block.csv", t));
  const json s = read_json("run.json");
  const json& h = s.at("history");
  EXPECT_EQ(h.at("file"), "log/history_block.csv");
  EXPECT_EQ(h.at("rows").get<std::size_t>(), t.row_count());
  ASSERT_EQ(h.at("final").size(), static_cast<std::size_t>(t.column_count()));
  for (int c = 0; c < t.column_count(); c++) {
    const double value = h.at("final").at(t.names[c]);
    EXPECT_NEAR(t.at(t.row_count() - 1, c), value, 1e-11 * std::fabs(value) + 1e-300) << t.names[c];
  }
  ASSERT_EQ(h.at("walls").size(), 1u);
  const json& wall = h.at("walls")[0];
  EXPECT_EQ(wall.at("name"), "wall_top");
  const double peak = wall.at("peak_force");
  EXPECT_NEAR(column_max(t, "wall_top_normal"), peak, 1e-11 * peak);
  EXPECT_NEAR(column_max(t, "energy_error"), h.at("largest_energy_error").get<double>(), 1e-12);
  EXPECT_LT(h.at("largest_energy_error").get<double>(), 0.01);
  // The wall travelled 5 m/s x 0.2 ms; the block yields under it (A Sy = 94 kN for the section).
  EXPECT_NEAR(wall.at("travel").get<double>(), 1e-3, 1e-9);
  EXPECT_GT(h.at("final").at("plastic_dissipation").get<double>(), 0.0);
  EXPECT_GT(s.at("result_sets").back().at("max_plastic_strain").at("value").get<double>(), 0.0);
  EXPECT_TRUE(std::filesystem::exists("vtk/history_block.csv"));
}

// A slender strip bent far by an end load in 5 load steps: one history row each, the last at
// the full load, and each step's reactions in its result set, balancing the load to the
// convergence limit; the default chart is drawn.
TEST(BatchHistory, NonlinearLoadStepsCarryTheirReactions) {
  ScopedWorkDir dir;
  install_settings();
  const double P = 2000.0;
  std::ofstream("strip.txt") << "material_info\n  ELASTIC 7850 2.1e11 0\n%\n"
                                "parameter\n  L 0.2\n  h 0.01\n  P "
                             << P
                             << "\n%\n"
                                "part_info\n  strip blue ELASTIC RECT h h L 1 1 10 0 0 0 0 0 0\n%\n"
                                "boundary_condition\n  clamp xy inf 0 0 0 0 0 0\n%\n"
                                "apply_force\n  a node x P/4 0 0 L\n  b node x P/4 h 0 L\n"
                                "  c node x P/4 0 h L\n  d node x P/4 h h L\n%\n"
                                "step_num 5 0\niteration 20 0\nEND\n";
  const ProgramRun run = run_quarzel(
      {"--batch", "nonlinear", "strip.txt", "--plot", "steps.png", "--summary", "run.json"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(QImage("steps.png").isNull());
  const json s = read_json("run.json");
  EXPECT_EQ(s.at("history").at("rows"), 5);
  EXPECT_EQ(s.at("history").at("final").at("load_factor"), 1.0);
  EXPECT_GT(s.at("history").at("final").at("max_displacement").get<double>(), 0.01);
  const json& sets = s.at("result_sets");
  ASSERT_EQ(sets.size(), 5u);
  for (std::size_t k = 0; k < sets.size(); k++) {
    const json& r = sets[k].at("reactions");
    EXPECT_EQ(r.at("records")[0].at("name"), "clamp");
    const double load = r.at("loads").at("force")[0], reaction = r.at("total").at("force")[0];
    EXPECT_NEAR(load, P * (k + 1) / 5, 1e-9 * P);
    EXPECT_NEAR(reaction, -load, 1e-3 * load) << k;
  }
}

// The static cantilever's reactions in the summary: the clamp carries the tip load, and --plot
// fails for a run that keeps no history.
TEST(BatchHistory, StaticReactionsAndNoChartWithoutHistory) {
  ScopedWorkDir dir;
  install_settings();
  std::filesystem::create_directory_symlink(source_path("data"), "data");
  const ProgramRun run = run_quarzel(
      {"--batch", "static", "data/cantilever.txt", "--summary", "run.json", "--plot", "none.png"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_FALSE(std::filesystem::exists("none.png"));
  const json s = read_json("run.json");
  EXPECT_NE(s.at("message").get<std::string>().find("history chart"), std::string::npos);
  const ProgramRun plain =
      run_quarzel({"--batch", "static", "data/cantilever.txt", "--summary", "run.json"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const json r = read_json("run.json").at("result_sets")[0].at("reactions");
  for (int k = 0; k < 3; k++) {
    const double load = r.at("loads").at("force")[k], total = r.at("total").at("force")[k];
    EXPECT_NEAR(total, -load, 1e-9 * 1e3) << k;
  }
  EXPECT_EQ(r.at("records").size(), 1u);
  EXPECT_EQ(r.at("records")[0].at("nodes"), 25);
}

}  // namespace
