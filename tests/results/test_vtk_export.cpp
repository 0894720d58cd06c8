// ParaView export read back with VTK's own XML reader (Debian's python3-vtk9, through
// tests/results/read_vtk.py): points, cells, cell types, every field value and the collection's
// timesteps against the model store, and positive VTK cell volumes for every element type and
// every bundled model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/explicit_tables.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/text_field.h"
#include "results/vtk_export.h"
#include "results/vtk_read_back.h"

namespace quarzel {
namespace {

using quarzel_test::Grid;
using quarzel_test::interleave;
using quarzel_test::read_back;
using quarzel_test::slots;

void load(const std::string& text) {
  quarzel_test::reset_store();
  std::ofstream("model.txt") << text;
  copy_text(model_file_name, "model.txt", "model file name");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load_model());
  testing::internal::GetCapturedStdout();
}

std::string model_with(const std::string& part) {
  return "material_info STEEL 7800 2.06e11 0.3 ALU 2700 7e10 0.33 %\npart_info\n" + part +
         "%\nEND\n";
}

const std::string kTwoHexParts = model_with(
    "  lower red STEEL RECT 1 1 1 2 1 1 0 0 0 0 0 0\n  upper blue ALU RECT 1 1 1 2 2 1 0 0 1 0 0 "
    "0\n");
std::string tet_model(const char* vol) {
  return model_with(std::string("  block cyan ALU VOL ") + QUARZEL_SOURCE_DIR + "/tests/fixtures/" +
                    vol + " m 0 0 0 0 0 0\n");
}

// Distinct values in every slot, so that a swapped component or node shows.
void fill(std::vector<double>& v, size_t size, double scale) {
  v.resize(size);
  for (size_t i = 0; i < size; i++) v[i] = scale * (1.0 + std::sin(0.37 * i + 0.1));
}

void expect_mesh(const Grid& g, int vtk_type) {
  EXPECT_EQ(g.points, point_num);
  EXPECT_EQ(g.cells, element_num);
  EXPECT_EQ(g.xyz, std::vector<double>(node_xyz.begin(), node_xyz.begin() + 3 * point_num));
  const int npe = nodes_per_element();
  ASSERT_EQ(static_cast<int>(g.cell.size()), element_num);
  for (int e = 0; e < element_num; e++) {
    ASSERT_EQ(g.cell[e].first, vtk_type);
    for (int k = 0; k < npe; k++) ASSERT_EQ(g.cell[e].second[k], ele_node[npe * e + k] - 1);
  }
  EXPECT_GT(g.min_volume, 0.0);
  // Straight-edged fixtures: the node VTK takes for an edge's middle is that middle.
  EXPECT_LT(g.worst_edge, 1e-12);
  std::vector<double> parts, materials;
  for (int e = 0; e < element_num; e++) {
    parts.push_back(p_ele_part_id[e]);
    materials.push_back(part[p_ele_part_id[e]].material_id);
  }
  EXPECT_EQ(g.cell_data.at("part").second, parts);
  EXPECT_EQ(g.cell_data.at("material").second, materials);
}

struct TypeCase {
  const char* name;
  std::string model;
  int element_type, vtk_type;
};

TEST(VtkExport, StaticResultOfEveryElementTypeReadsBackExactly) {
  const TypeCase cases[] = {{"hexahedra, two parts", kTwoHexParts, 0, 12},
                            {"4-node tetrahedra", tet_model("cube_tet4.vol"), 1, 10},
                            {"10-node tetrahedra", tet_model("cube_tet10.vol"), 2, 24}};
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    quarzel_test::ScopedWorkDir dir;
    load(c.model);
    ASSERT_EQ(code_number(element_type), c.element_type);
    ana_type = AnalysisType::linear_static;
    mode_num = 6;
    const size_t b = 3 * static_cast<size_t>(point_num);
    fill(mode_vec, 6 * b, 1e-3);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(write_vtk_results("out"));
    testing::internal::GetCapturedStdout();
    READ_BACK_OR_SKIP(grids, "out/model.pvd", false);
    ASSERT_EQ(grids.size(), 1u);
    const Grid& g = grids[0];
    expect_mesh(g, c.vtk_type);
    EXPECT_EQ(g.point.at("displacement").first, 3);
    EXPECT_EQ(g.point.at("displacement").second, slots(&mode_vec[0], 3));
    EXPECT_EQ(g.point.at("von_mises").second, slots(&mode_vec[b], 1));
    EXPECT_EQ(g.point.at("stress").first, 6);
    EXPECT_EQ(g.point.at("stress").second, interleave(&mode_vec[2 * b], &mode_vec[3 * b]));
    EXPECT_EQ(g.point.at("strain").second, interleave(&mode_vec[4 * b], &mode_vec[5 * b]));
  }
}

// Modes in ascending frequency (mode_order), the frequency as field and timestep; two modes of
// one frequency keep two distinct, rising timesteps.
TEST(VtkExport, EigenModesAreStepsOfTheirFrequency) {
  quarzel_test::ScopedWorkDir dir;
  load(kTwoHexParts);
  ana_type = AnalysisType::eigen;
  mode_num = 3;
  n_freq = {7.5, 2.25, 7.5, 99.0};
  mode_order = {1, 0, 2, 3};
  const size_t b = 3 * static_cast<size_t>(point_num);
  fill(mode_vec, 4 * b, 1.0);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(write_vtk_results("modes"));
  testing::internal::GetCapturedStdout();
  READ_BACK_OR_SKIP(grids, "modes/model.pvd", false);
  ASSERT_EQ(grids.size(), 3u);
  const int expected_mode[3] = {1, 0, 2};
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(grids[k].field.at("frequency"), n_freq[expected_mode[k]]);
    EXPECT_EQ(grids[k].point.at("displacement").second, slots(&mode_vec[expected_mode[k] * b], 3));
    EXPECT_EQ(grids[k].point.count("stress"), 0u);
  }
  EXPECT_EQ(grids[0].timestep, 2.25);
  EXPECT_EQ(grids[1].timestep, 7.5);
  EXPECT_GT(grids[2].timestep, 7.5);
  EXPECT_LT(grids[2].timestep, 7.5 + 1e-12);
}

// Load steps and explicit frames: displacements from mode_vec, five stress blocks per set from
// node_stress, the step number or the frame's time.
TEST(VtkExport, StepsAndFramesCarryTheirStressesAndTimes) {
  for (int type : {2, 3}) {
    SCOPED_TRACE(type);
    quarzel_test::ScopedWorkDir dir;
    load(kTwoHexParts);
    ana_type = static_cast<AnalysisType>(type);
    mode_num = 3;
    d_time = 1e-4;
    output_frequency = 50;
    const size_t b = 3 * static_cast<size_t>(point_num);
    fill(mode_vec, 3 * b, 0.1);
    fill(node_stress, 15 * b, 1e6);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(write_vtk_results("steps"));
    testing::internal::GetCapturedStdout();
    READ_BACK_OR_SKIP(grids, "steps/model.pvd", false);
    ASSERT_EQ(grids.size(), 3u);
    for (int m = 0; m < 3; m++) {
      const double* five = &node_stress[5 * m * b];
      EXPECT_EQ(grids[m].point.at("displacement").second, slots(&mode_vec[m * b], 3));
      EXPECT_EQ(grids[m].point.at("von_mises").second, slots(five, 1));
      EXPECT_EQ(grids[m].point.at("stress").second, interleave(five + b, five + 2 * b));
      EXPECT_EQ(grids[m].point.at("strain").second, interleave(five + 3 * b, five + 4 * b));
      const double expected = type == 3 ? m * 1e-4 * 50 : m + 1;
      EXPECT_EQ(grids[m].field.at(type == 3 ? "time" : "step"), expected);
    }
  }
}

// A static set and the load steps carry their support reactions as the point field "reaction",
// the frames of a plastic run their nodal plastic strain as "plastic_strain", and the run's
// history goes beside the grids; a set the run left none of has no such field.
TEST(VtkExport, ReactionsAndPlasticStrainsAreFieldsOfTheirSets) {
  struct Case {
    AnalysisType type;
    int sets;
    const char* field;
  };
  const Case cases[] = {{AnalysisType::linear_static, 1, "reaction"},
                        {AnalysisType::nonlinear_static, 3, "reaction"},
                        {AnalysisType::explicit_dynamics, 3, "plastic_strain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + std::to_string(c.sets));
    quarzel_test::ScopedWorkDir dir;
    load(kTwoHexParts);
    ana_type = c.type;
    d_time = 1e-4;
    output_frequency = 50;
    mode_num = c.type == AnalysisType::linear_static ? 6 : c.sets;
    const size_t b = 3 * static_cast<size_t>(point_num);
    fill(mode_vec, mode_num * b, 1e-3);
    // The last set of a run of several keeps none.
    const int kept = c.sets == 1 ? 1 : c.sets - 1;
    std::vector<std::vector<double>> expected(kept);
    for (int m = 0; m < kept; m++) {
      if (c.type == AnalysisType::explicit_dynamics) {
        fill(expected[m], point_num, 0.01 * (m + 1));
        node_plastic_strain.insert(node_plastic_strain.end(), expected[m].begin(),
                                   expected[m].end());
      } else {
        run_reactions.emplace_back();
        fill(run_reactions.back().node_force, b, 1e3 * (m + 1));
        expected[m] = slots(run_reactions.back().node_force.data(), 3);
      }
    }
    const double row[2] = {0.0, 1.5};
    run_history.add_column("time", "s");
    run_history.add_column("wall_top_normal", "N");
    run_history.add_row(row);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(write_vtk_results("out"));
    testing::internal::GetCapturedStdout();
    READ_BACK_OR_SKIP(grids, "out/model.pvd", false);
    ASSERT_EQ(grids.size(), static_cast<size_t>(c.sets));
    const int components = c.type == AnalysisType::explicit_dynamics ? 1 : 3;
    for (int m = 0; m < c.sets; m++) {
      SCOPED_TRACE(m);
      if (m < kept) {
        ASSERT_EQ(grids[m].point.count(c.field), 1u);
        EXPECT_EQ(grids[m].point.at(c.field).first, components);
        EXPECT_EQ(grids[m].point.at(c.field).second, expected[m]);
      } else {
        EXPECT_EQ(grids[m].point.count(c.field), 0u);
      }
      EXPECT_EQ(grids[m].point.count(components == 1 ? "reaction" : "plastic_strain"), 0u);
    }
    std::ifstream history("out/history_model.csv");
    EXPECT_TRUE(history.good());
  }
}

// Every bundled model's mesh as VTK sees it: no solid cell of zero or negative volume, and the
// facets of an STL surface (degenerate hexahedra in the store) as triangles.
TEST(VtkExport, EveryBundledModelHasPositiveVtkVolumes) {
  for (const auto& entry : std::filesystem::directory_iterator(QUARZEL_SOURCE_DIR "/data")) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    quarzel_test::ScopedWorkDir dir;
    std::filesystem::create_directory_symlink(QUARZEL_SOURCE_DIR "/data", "data");
    quarzel_test::reset_store();
    const std::string name = "data/" + entry.path().filename().string();
    copy_text(model_file_name, name.c_str(), "model file name");
    testing::internal::CaptureStdout();
    const bool loaded = load_model();
    ana_type = AnalysisType::linear_static;
    mode_num = 6;
    mode_vec.assign(18 * static_cast<size_t>(point_num), 0.0);
    const bool written = loaded && write_vtk_results("vtk");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written);
    READ_BACK_OR_SKIP(grids, "vtk/" + entry.path().stem().string() + ".pvd", true);
    const Grid& g = grids[0];
    EXPECT_EQ(g.cells, element_num);
    int facets = 0;
    for (const auto& c : g.cell) facets += c.first == 5;
    if (facets == element_num) {
      EXPECT_EQ(g.min_volume, HUGE_VAL);  // an STL surface: triangles, no solid
    } else {
      EXPECT_EQ(facets, 0);
      EXPECT_GT(g.min_volume, 0.0);
    }
    // A curved 10-node mesh moves its mid-edge nodes off the chord, never by a quarter edge.
    EXPECT_LT(g.worst_edge, 0.25);
  }
}

TEST(VtkExport, RefusesResultsThatDoNotMatchTheirCounts) {
  quarzel_test::ScopedWorkDir dir;
  load(kTwoHexParts);
  ana_type = AnalysisType::linear_static;
  mode_num = 6;
  mode_vec.assign(5, 0.0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(write_vtk_results("out"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("do not match mode_num=6"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists("out"));
}

// A write that fails part-way (the file-size limit stands in for a full disk) is a failed export:
// here the grids fit under the limit and the collection of 100 modes does not, and the
// collection of the export before stays whole, with no temporary file beside it.
TEST(VtkExport, ACollectionThatCannotBeWrittenWholeKeepsThePreviousOne) {
  quarzel_test::ScopedWorkDir dir;
  load(kTwoHexParts);
  ana_type = AnalysisType::eigen;
  const auto set_modes = [](int count) {
    mode_num = count;
    n_freq.assign(count, 0.0);
    mode_order.resize(count);
    for (int k = 0; k < count; k++) n_freq[k] = 1.0 + k, mode_order[k] = k;
    mode_vec.assign(3 * static_cast<size_t>(point_num) * count, 1e-3);
  };
  set_modes(3);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(write_vtk_results("modes"));
  testing::internal::GetCapturedStdout();
  std::ifstream in("modes/model.pvd");
  const std::string previous((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  set_modes(100);
  const bool failed = quarzel_test::with_file_size_limit(5000, [] {
    const bool grids_fit = std::filesystem::file_size("modes/model_0.vtu") < 5000;
    testing::internal::CaptureStdout();
    const bool written = write_vtk_results("modes");
    testing::internal::GetCapturedStdout();
    return grids_fit && !written;
  });
  EXPECT_TRUE(failed) << "the export did not fail";
  std::ifstream after("modes/model.pvd");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()),
            previous);
  for (const auto& entry : std::filesystem::directory_iterator("modes"))
    EXPECT_TRUE(entry.path().extension() == ".pvd" || entry.path().extension() == ".vtu")
        << entry.path();
}

TEST(VtkExport, AFolderThatCannotBeMadeIsReported) {
  quarzel_test::ScopedWorkDir dir;
  load(kTwoHexParts);
  ana_type = AnalysisType::linear_static;
  mode_num = 6;
  mode_vec.assign(18 * static_cast<size_t>(point_num), 0.0);
  std::ofstream("plain_file") << "x";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(write_vtk_results("plain_file/sub"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("the folder plain_file/sub cannot be created"), std::string::npos) << out;
}

}  // namespace
}  // namespace quarzel
