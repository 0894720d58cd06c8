// Real nonlinear and explicit batch runs with --vtk and --summary: every grid VTK's reader sees
// against the history file the run wrote (read back into the store by the program's own
// reader), the collection's timesteps against the load steps and frame times, and the
// summary's per-step sets and phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/text_field.h"
#include "results/disp_file.h"
#include "results/vtk_read_back.h"

namespace {

using namespace quarzel;
using nlohmann::json;
using quarzel_test::Grid;

// A steel strip clamped at z = 0 and pushed sideways at its tip over three load steps.
const char* const kNonlinearModel =
    "material_info\n  ELASTIC 7850 2.1e11 0\n%\npart_info\n"
    "  strip blue ELASTIC RECT 0.01 0.01 0.2 1 1 8 0 0 0 0 0 0\n%\n"
    "boundary_condition\n  clamp xy inf 0 0 0 0 0 0\n%\n"
    "apply_force\n  tip node x 500 0.01 0.01 0.2\n%\nstep_num 3 0\niteration 20 0\nEND\n";

// A steel bar held at z = 0 whose top element starts downwards: 40 steps, a frame every 10.
const char* const kExplicitModel =
    "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
    "  bar red STEEL RECT 0.01 0.01 0.04 1 1 4 0 0 0 0 0 0\n%\n"
    "boundary_condition\n  floor xy inf 0 0 0 0 0 0\n%\nEND\n";
// The run has 4e-6 / 1e-7 = 40 steps, and a frame every 10 makes five with the starting one. The
// bar's node layers are 0.04 / 4 = 0.01 apart, so the box from z = 0.035 to 0.045 catches the top
// layer at 0.04 and misses the next at 0.03.
const char* const kExplicitInfo =
    "bar explicit\nd_time 1e-7\nend_time 4e-6\noutput_frequency 10\nC_alfa 0.0\nGravity off\n"
    "Plastic off\nElement_contact off\n%name_direction_target_velocity_box\nINITIAL_VELOCITY\n"
    "push z area -1.0 -1 1 -1 1 0.035 0.045\n%\nEND\n";

// Values written to the history file with seven significant digits.
void expect_close(const std::vector<double>& vtk, const std::vector<double>& stored,
                  const char* name) {
  // The sizes must agree before the loop, which indexes both vectors with one counter.
  ASSERT_EQ(vtk.size(), stored.size()) << name;
  // The tolerance follows the largest magnitude in the field, not each value. Rounding to seven
  // digits shifts a value by at most 5e-7 of itself, so 1e-6 of the largest covers it. The 1e-300
  // keeps the tolerance above zero for a field that is zero throughout.
  double scale = 0.0;
  for (double v : stored) scale = std::max(scale, std::fabs(v));
  for (size_t i = 0; i < vtk.size(); i++)
    ASSERT_NEAR(vtk[i], stored[i], 1e-6 * scale + 1e-300) << name << " [" << i << "]";
}

// The run's own history file, read into the store as the window's "Open" would.
void load_history(const std::string& model) {
  // The model is loaded into an emptied store before its results are read. The history path is
  // derived from the model's name, so the two belong to the same run.
  quarzel_test::reset_store();
  copy_text(model_file_name, model.c_str(), "model file name");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load_model());
  copy_text(result_file_name, disp_file_path(model.c_str()).c_str(), "result file name");
  result_file_given = 1;
  const bool read = read_disp_file();
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(read) << log;
}

// Compares grid m with result set m, so the grids must come in the order of the sets. The count is
// asserted first because the loop indexes grids up to mode_num.
void expect_grids_match_the_store(const std::vector<Grid>& grids, int vtk_type) {
  ASSERT_EQ(static_cast<int>(grids.size()), mode_num);
  const size_t b = 3 * static_cast<size_t>(point_num);
  const int npe = nodes_per_element();
  for (int m = 0; m < mode_num; m++) {
    SCOPED_TRACE("set " + std::to_string(m));
    const Grid& g = grids[m];
    ASSERT_EQ(g.points, point_num);
    ASSERT_EQ(g.cells, element_num);
    expect_close(g.xyz, std::vector<double>(node_xyz.begin(), node_xyz.begin() + b), "points");
    for (int e = 0; e < element_num; e++) {
      ASSERT_EQ(g.cell[e].first, vtk_type);
      // The store numbers nodes from 1 and VTK from 0, so a stored 1 must read back as 0. The
      // order of nodes within an element must be the same in both.
      for (int k = 0; k < npe; k++) ASSERT_EQ(g.cell[e].second[k], ele_node[npe * e + k] - 1);
    }
    EXPECT_GT(g.min_volume, 0.0);
    // Each set holds five blocks of b numbers, with b three per node. The strip has 2 x 2 x 9 = 36
    // nodes, so b is 108 and set 2 starts at 5 * 2 * 108 = 1080. Block 0 is checked against
    // von_mises, blocks 1 and 2 together against stress, 3 and 4 against strain.
    const double* five = &node_stress[5 * m * b];
    expect_close(g.point.at("displacement").second, quarzel_test::slots(&mode_vec[m * b], 3),
                 "displacement");
    expect_close(g.point.at("von_mises").second, quarzel_test::slots(five, 1), "von_mises");
    expect_close(g.point.at("stress").second, quarzel_test::interleave(five + b, five + 2 * b),
                 "stress");
    expect_close(g.point.at("strain").second, quarzel_test::interleave(five + 3 * b, five + 4 * b),
                 "strain");
  }
}

// A missing or broken file makes the parser throw, which fails the test at this point.
json read_json(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

void install_settings() {
  std::filesystem::create_directories("setting");
  std::filesystem::copy_file(quarzel_test::source_path("setting/setting.txt"),
                             "setting/setting.txt");
}

// Largest displacement magnitude of set m in the store.
double largest_displacement(int m) {
  double largest = 0.0;
  for (int n = 0; n < point_num; n++) {
    // Three numbers per node, node after node, set after set. The cast makes the whole index a
    // size_t, so a large model does not overflow int.
    const double* u = &mode_vec[3 * (static_cast<size_t>(m) * point_num + n)];
    largest = std::max(largest, std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]));
  }
  return largest;
}

// Runs the analysis on the model with --vtk vtk --summary run.json and loads its history file.
void run_exported(const char* analysis, const std::string& model) {
  // The settings must be in the directory before the program starts, and the history can be loaded
  // only once it has ended. A failed ASSERT in here leaves just this function, so callers wrap the
  // call in ASSERT_NO_FATAL_FAILURE to stop as well.
  install_settings();
  const quarzel_test::ProgramRun run = quarzel_test::run_quarzel(
      {"--batch", analysis, model, "--vtk", "vtk", "--summary", "run.json"});
  ASSERT_EQ(run.status, 0) << run.out;
  load_history(model);
}

TEST(BatchExport, NonlinearStepsReadBackAndTheirPhasesAreTimed) {
  quarzel_test::ScopedWorkDir dir;
  std::ofstream("strip.txt") << kNonlinearModel;
  ASSERT_NO_FATAL_FAILURE(run_exported("nonlinear", "strip.txt"));
  ASSERT_EQ(ana_type, quarzel::AnalysisType::nonlinear_static);
  ASSERT_EQ(mode_num, 3);
  bool have_vtk = true;
  const std::vector<Grid> grids = quarzel_test::read_back("vtk/strip.pvd", false, have_vtk);
  // Without VTK the grid checks are passed over, but the summary is still tested below.
  if (have_vtk) {
    expect_grids_match_the_store(grids, 12);
    for (int m = 0; m < mode_num; m++) {
      // Sets count from 0 and load steps from 1, so set 0 carries timestep 1.
      EXPECT_EQ(grids[m].timestep, m + 1);
      EXPECT_EQ(grids[m].field.at("step"), m + 1);
    }
  }
  const json s = read_json("run.json");
  ASSERT_EQ(s.at("result_sets").size(), 3u);
  for (int m = 0; m < 3; m++) {
    const json& set = s.at("result_sets")[m];
    EXPECT_EQ(set.at("kind"), "step");
    EXPECT_EQ(set.at("step"), m + 1);
    EXPECT_NEAR(set.at("max_displacement").at("value").get<double>(), largest_displacement(m),
                1e-6 * largest_displacement(m));
  }
  // Every load step has its iterations' assembly, factorisation and solution.
  for (int step = 1; step <= 3; step++)
    for (const char* name : {"tangent_assembly", "factorisation", "solution"}) {
      // A phase without a step entry reads as step 0, which cannot match because the steps looked
      // for start at 1.
      const auto& phases = s.at("phases");
      EXPECT_TRUE(std::any_of(
          phases.begin(), phases.end(),
          [&](const json& p) { return p.at("name") == name && p.value("step", 0) == step; }))
          << name << " of step " << step;
    }
  EXPECT_EQ(s.at("phases").back().at("name"), "vtk_export");
}

TEST(BatchExport, ExplicitFramesReadBackAtTheirTimes) {
  quarzel_test::ScopedWorkDir dir;
  std::ofstream("bar.txt") << kExplicitModel;
  std::ofstream("bar.ana") << kExplicitInfo;
  ASSERT_NO_FATAL_FAILURE(run_exported("explicit", "bar.txt"));
  ASSERT_EQ(ana_type, quarzel::AnalysisType::explicit_dynamics);
  ASSERT_EQ(mode_num, 5);  // frames at steps 0, 10, 20, 30, 40
  // Step number times d_time: frame 1 is step 10, at 10 * 1e-7 = 1e-6. The tolerance of 1e-18 used
  // with these leaves room for rounding in a double, yet is far below one time step.
  const double frame_time[5] = {0.0, 1e-6, 2e-6, 3e-6, 4e-6};
  bool have_vtk = true;
  const std::vector<Grid> grids = quarzel_test::read_back("vtk/bar.pvd", false, have_vtk);
  if (have_vtk) {
    expect_grids_match_the_store(grids, 12);
    for (int m = 0; m < mode_num; m++) {
      EXPECT_NEAR(grids[m].timestep, frame_time[m], 1e-18);
      EXPECT_NEAR(grids[m].field.at("time"), frame_time[m], 1e-18);
    }
  }
  const json s = read_json("run.json");
  ASSERT_EQ(s.at("result_sets").size(), 5u);
  for (int m = 0; m < 5; m++) {
    const json& set = s.at("result_sets")[m];
    EXPECT_EQ(set.at("kind"), "frame");
    EXPECT_NEAR(set.at("time").get<double>(), frame_time[m], 1e-18);
    // The tolerance is relative, so for a frame whose largest displacement is 0 the summary must
    // say exactly 0.
    EXPECT_NEAR(set.at("max_displacement").at("value").get<double>(), largest_displacement(m),
                1e-6 * largest_displacement(m));
  }
  EXPECT_GT(largest_displacement(1), 0.0);  // the bar moved
  std::vector<std::string> names;
  for (const json& p : s.at("phases")) names.push_back(p.at("name"));
  // The whole list is compared, so a phase that is missing, added or out of order fails. The 40
  // steps share a single time_steps entry, unlike the nonlinear run, whose phases are looked up
  // per load step.
  const std::vector<std::string> expected = {"load",       "analysis",    "numbering",
                                             "assembly",   "load_vector", "explicit_setup",
                                             "time_steps", "result_file", "vtk_export"};
  EXPECT_EQ(names, expected);
}

}  // namespace
