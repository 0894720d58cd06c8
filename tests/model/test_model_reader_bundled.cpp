/*
 * Loads the model files in the source tree's data directory and checks the meshes they give. One
 * test lists the directory and expects a mesh, with no ERROR or WARNING on the console, from what
 * it finds; the other compares element and node totals of named models. Both go through
 * load_bundled, which leaves the model in the store's globals, so the counts must be read before
 * the next load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model_reader_fixture.h"

namespace quarzel {
namespace {

// The reset comes first so that counts left by the previous model cannot make a failed load look
// good. The guard has a name and so lives until the load has returned; model names are relative,
// such as data/two_blocks.txt.
quarzel_test::LoadResult load_bundled(const std::string& name) {
  quarzel_test::reset_store();
  quarzel_test::InSourceTree here;
  return quarzel_test::load_model_file(name);
}

std::vector<std::string> bundled_models() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(quarzel_test::source_path("data"))) {
    if (entry.path().extension() == ".txt")
      names.push_back("data/" + entry.path().filename().string());
  }
  // directory_iterator gives its entries in no fixed order; sorting makes the load order
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Every bundled model loads without a rejected record and gives a mesh.
TEST(BundledModels, EveryModelLoads) {
  quarzel_test::ScopedWorkDir dir;
  const std::vector<std::string> names = bundled_models();
  // Without a lower bound an empty listing would skip the loop and the test would pass.
  ASSERT_GE(names.size(), 16u);
  for (const std::string& name : names) {
    const auto r = load_bundled(name);
    EXPECT_TRUE(r.ok) << name;
    EXPECT_GT(element_num, 0) << name;
    // A store without a mesh still holds one node, so a count of 1 does not show that nodes were
    // made.
    EXPECT_GT(point_num, 1) << name;
    EXPECT_GT(part_num, 0) << name;
    EXPECT_GT(material_num, 0) << name;
    EXPECT_FALSE(quarzel_test::contains(r.out, "ERROR")) << name;
    EXPECT_FALSE(quarzel_test::contains(r.out, "WARNING")) << name;
  }
}

// The counts the gallery files promise in their text: elements from the mesher formulas,
// nodes from the section rings and layers.
TEST(BundledModels, GalleryCountsMatchTheirDescriptions) {
  quarzel_test::ScopedWorkDir dir;
  // Elements first, then nodes: for two_blocks, 27 nodes per block less the 9 on the common face
  // give 45.
  const std::map<std::string, std::pair<int, int>> counts = {
      {"gallery_rect", {4 * 2 * 16, 5 * 3 * 17}},
      {"gallery_trapezoid", {4 * 2 * 8, 5 * 3 * 9}},
      {"gallery_cyli", {4 * 2 * 2 * 8, 25 * 9}},
      {"gallery_half_cyli", {2 * 2 * 2 * 8, 15 * 9}},
      {"gallery_quart_cyli", {2 * 2 * 8, 9 * 9}},
      {"gallery_hollowrect", {(4 * 6 - 2 * 4) * 10, (20 + 12) * 11}},
      {"gallery_hollowcyli", {4 * 4 * 1 * 8, 16 * 2 * 9}},
      {"gallery_half_hollowcyli", {64, 9 * 2 * 9}},
      {"gallery_quart_hollowcyli", {32, 5 * 2 * 9}},
      {"gallery_cyli2rect", {4 * (16 - 4) * 4 + 4 * 4 * 4, 72 * 5 + 25 * 5 - 16 * 5}},
      {"gallery_arch", {96, 39 * 5}},
      {"gallery_half_arch", {48, 21 * 5}},
      {"gallery_tripole", {3 * 4 * 4, 19 * 5}},
      {"gallery_sphere", {8 * 8, 125}},
      {"two_blocks", {16, 27 + 27 - 9}},
      {"buckle_pipe_plastic2_v207", {4 * 8 * 1 * 20, 32 * 2 * 21}},
  };
  for (const auto& [name, expected] : counts) {
    ASSERT_TRUE(load_bundled("data/" + name + ".txt").ok) << name;
    EXPECT_EQ(element_num, expected.first) << name;
    EXPECT_EQ(point_num, expected.second) << name;
  }
}

}  // namespace
}  // namespace quarzel
