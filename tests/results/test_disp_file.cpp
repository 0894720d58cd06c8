// The displacement history file: written and read back onto the model it belongs to, refused
// for another model or a damaged file with the store unchanged, and the explicit timing rebuilt
// from the analysis information.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/explicit_tables.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"
#include "result_text_support.h"
#include "results/disp_file.h"

namespace quarzel {
namespace {

using quarzel_test::printed;
using quarzel_test::read_text;

const char* kModel =
    "material_info STEEL 7800 2.06e11 0.3 %\n"
    "part_info\n"
    "  beam blue STEEL RECT 1 1 3 1 1 3 0 0 0 0 0 0\n"
    "%\n"
    "boundary_condition base xy inf 0 0 0 0 0 0 %\n"
    "apply_force tip node z -10 1 1 3 %\n"
    "END\n";

// Distinct values in every step and block, so that a value from the wrong place shows.
void fill_history(int steps, int type) {
  ana_type = static_cast<AnalysisType>(type);
  mode_num = steps;
  mode_order.resize(steps);
  n_freq.assign(steps, 0.0);
  for (int s = 0; s < steps; s++) mode_order[s] = s;
  mode_vec.resize(static_cast<std::size_t>(fn) * steps);
  for (std::size_t i = 0; i < mode_vec.size(); i++) mode_vec[i] = 1e-3 * (i + 1) + 1.0 / 7;
  node_stress.resize(static_cast<std::size_t>(fn) * 5 * steps);
  for (std::size_t i = 0; i < node_stress.size(); i++) node_stress[i] = 1e6 * (i + 1) / 3.0;
}

struct Console {
  bool ok;
  std::string log;
};

Console quietly(const std::function<bool()>& f) {
  testing::internal::CaptureStdout();
  const bool ok = f();
  return {ok, testing::internal::GetCapturedStdout()};
}

Console read_from(const std::string& path) {
  copy_text(result_file_name, path.c_str(), "result file name");
  result_file_given = 1;
  return quietly(read_disp_file);
}

class DispFile : public testing::Test {
 protected:
  void SetUp() override {
    quietly([] {
      set_startup_defaults();
      return true;
    });
    std::ofstream("beam.txt") << kModel;
    copy_text(model_file_name, "beam.txt", "model file name");
    ASSERT_TRUE(quietly(load_model).ok);
  }
  // The analysis type and step results set here would make other tests' stores unwritable.
  void TearDown() override {
    ana_type = AnalysisType::linear_static;
    node_stress.clear();
    result_file_given = 0;
  }
  quarzel_test::ScopedWorkDir dir_;
};

// A nonlinear history read back: the same steps, stresses and mesh (renumbered meshes come back
// as written), the bounding box, and the console lines of writer and reader.
TEST_F(DispFile, NonlinearHistoryReadsBackOntoItsModel) {
  fill_history(3, 2);
  for (std::size_t i = 0; i < node_xyz.size(); i++) node_xyz[i] += 0.01 * (i % 5);
  const std::vector<double> xyz = node_xyz, u = mode_vec, s = node_stress;
  const Console w = quietly(write_disp_file);
  ASSERT_TRUE(w.ok) << w.log;
  EXPECT_EQ(disp_file_path(model_file_name), "log/disp_beam.txt");
  EXPECT_NE(w.log.find("resfile_name:log/disp_beam.txt\n"), std::string::npos);
  EXPECT_NE(w.log.find("   ver_name\n   Element\n   mode_num\n   mode_vec\n   ana_type\n"
                       "   node_stress\n   size_info\nFILE CLOSE !!\n"),
            std::string::npos)
      << w.log;
  int files = 0;  // no temporary file left beside it
  for (const auto& entry : std::filesystem::directory_iterator("log"))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1);

  mode_vec.assign(fn, 0.0);
  node_stress.clear();
  mode_num = 1;
  ana_type = AnalysisType::linear_static;
  const Console r = read_from("log/disp_beam.txt");
  ASSERT_TRUE(r.ok) << r.log;
  EXPECT_NE(r.log.find("mode_num:3\n"), std::string::npos);
  EXPECT_NE(r.log.find("ana_type:2\n"), std::string::npos);
  EXPECT_EQ(ana_type, quarzel::AnalysisType::nonlinear_static);
  EXPECT_EQ(mode_num, 3);
  EXPECT_EQ(mode_order, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(mode_vec.size(), u.size());
  ASSERT_EQ(node_stress.size(), s.size());
  for (std::size_t i = 0; i < u.size(); i++) ASSERT_EQ(mode_vec[i], printed(u[i])) << i;
  for (std::size_t i = 0; i < s.size(); i++) ASSERT_EQ(node_stress[i], printed(s[i])) << i;
  for (std::size_t i = 0; i < xyz.size(); i++) ASSERT_EQ(node_xyz[i], printed(xyz[i])) << i;
}

// An explicit result of 21 frames: 21 columns of displacements, 105 of node stresses; read back
// the frames are 0..20 in order.
TEST_F(DispFile, ExplicitFramesAreColumns) {
  fill_history(21, 3);
  ASSERT_TRUE(quietly(write_disp_file).ok);
  const std::string text = read_text("log/disp_beam.txt");
  std::istringstream in(text.substr(text.find("mode_vec\n") + 9));
  std::string line;
  std::getline(in, line);
  std::istringstream first(line);
  int columns = 0;
  for (std::string w; first >> w;) columns++;
  EXPECT_EQ(columns, 21);
  std::istringstream stress(text.substr(text.find("node_stress\n") + 12));
  std::getline(stress, line);
  std::istringstream sfirst(line);
  columns = 0;
  for (std::string w; sfirst >> w;) columns++;
  EXPECT_EQ(columns, 105);
  d_time = 0.001;
  output_frequency = 10;
  end_time = 0.0105;
  const Console r = read_from("log/disp_beam.txt");
  ASSERT_TRUE(r.ok) << r.log;
  EXPECT_EQ(mode_order.size(), 21u);
  EXPECT_EQ(mode_order[20], 20);
  EXPECT_NE(r.log.find("time_num = 11\nout_time_num = 2\n"), std::string::npos) << r.log;
  EXPECT_DOUBLE_EQ(end_time, 0.01);
}

// Timing of the explicit rebuild, and the analysis information that cannot give one.
TEST(ExplicitTiming, StepsAndFramesOfTheEndTime) {
  struct Case {
    double end, dt;
    int frequency;
    bool ok;
    int time_num, out_time_num;
    double end_after;
  };
  const Case cases[] = {
      {0.0105, 0.001, 10, true, 11, 2, 0.01}, {1.0, 0.25, 2, true, 5, 3, 1.0},
      {0.0, 0.1, 1, true, 1, 1, 0.0},         {1.0, 0.0, 10, false, 0, 0, 0},
      {1.0, 0.1, 0, false, 0, 0, 0},          {1.0, 1e-300, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ExplicitTiming t;
    EXPECT_EQ(explicit_timing(c.end, c.dt, c.frequency, t), c.ok) << c.end << " " << c.dt;
    if (!c.ok) continue;
    EXPECT_EQ(t.time_num, c.time_num);
    EXPECT_EQ(t.out_time_num, c.out_time_num);
    EXPECT_NEAR(t.end_time, c.end_after, 1e-15);
  }
}

struct BadFile {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* message;
};

// A file of another mesh, or one that is damaged, is refused with the file and line named; the
// loaded model and its results stay as they were.
TEST_F(DispFile, RefusesAnotherModelOrADamagedFile) {
  fill_history(2, 2);
  ASSERT_TRUE(quietly(write_disp_file).ok);
  const std::string good = read_text("log/disp_beam.txt");
  auto replace_count = [](std::string& t, const char* keyword, const char* value) {
    const std::size_t at = t.find(std::string(keyword) + "\n") + std::string(keyword).size() + 1;
    t.replace(at, t.find('\n', at) - at, value);
  };
  const BadFile cases[] = {
      {"more nodes", [&](std::string& t) { replace_count(t, "Node", "17"); },
       "holds point_num=17 but the loaded model has 16"},
      {"other element type", [&](std::string& t) { replace_count(t, "Element_type", "2"); },
       "holds element_type=2 but the loaded model has 0"},
      {"fewer elements", [&](std::string& t) { replace_count(t, "Element", "2"); },
       "holds element_num=2 but the loaded model has 3"},
      {"huge step count", [&](std::string& t) { replace_count(t, "mode_num", "2000000000"); },
       "mode_num=2000000000 is more than the rest of the file holds"},
      {"cut short", [](std::string& t) { t.resize(t.size() / 2); }, "the file ends where"},
      {"not a number", [](std::string& t) { t.replace(t.find("mode_vec\n") + 9, 1, "x"); },
       "expected a finite number for a mode_vec value"},
      // Once read: the history of a run that blew up played back with nan and inf.
      {"nan", [](std::string& t) { t.replace(t.find("mode_vec\n") + 9, 12, "nan"); },
       "for a mode_vec value, found \"nan\""},
      {"inf stress", [](std::string& t) { t.replace(t.find("node_stress\n") + 12, 12, "inf"); },
       "found \"inf\""},
      {"nan node", [](std::string& t) { t.replace(t.find("Node\n16\n") + 8, 12, "NaN"); },
       "for a node coordinate, found \"NaN\""},
      {"inf box", [](std::string& t) { t.replace(t.find("size_info\n") + 10, 12, "-inf"); },
       "for a size_info value, found \"-inf\""},
  };
  const std::vector<double> xyz = node_xyz, u = mode_vec;
  for (const BadFile& c : cases) {
    std::string text = good;
    c.damage(text);
    std::ofstream("bad.txt") << text;
    const Console r = read_from("bad.txt");
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.log.find("DISP FILE ERROR: bad.txt, line "), std::string::npos) << c.name << r.log;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << c.name << "\n" << r.log;
    EXPECT_EQ(node_xyz, xyz) << c.name;
    EXPECT_EQ(mode_vec, u) << c.name;
    EXPECT_EQ(mode_num, 2) << c.name;
  }
  const Console missing = read_from("log/none.txt");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.log.find("FILE OPEN ERROR\n"), std::string::npos);
}

// A history that cannot be written completely never appears under its name.
TEST_F(DispFile, WriterLeavesNothingWhenItCannotWrite) {
  fill_history(2, 2);
  std::filesystem::remove_all("log");
  const Console w = quietly(write_disp_file);
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.log.find("FILE OPEN ERROR\n"), std::string::npos);
  std::filesystem::create_directory("log");
  node_stress.resize(5);
  const Console short_store = quietly(write_disp_file);
  EXPECT_FALSE(short_store.ok);
  EXPECT_FALSE(std::filesystem::exists("log/disp_beam.txt"));
}

}  // namespace
}  // namespace quarzel
