/*
 * Checks that set_startup_defaults brings the global model store to its start state, whatever it
 * held before, and that it prints the version line. The first test fills the store with other
 * values, calls the function and compares field by field. The second runs read_setting_file and
 * then set_startup_defaults under one capture, so the order of their output can be seen. Both work
 * in a scratch directory, because the log folder and the settings file have relative paths.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/expression.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/startup_defaults.h"

namespace {

using quarzel_test::ScopedWorkDir;

// A store that looks like a loaded model, so that every reset is visible.
void fill_store_as_if_loaded() {
  quarzel::point_num = 50;
  quarzel::element_num = 20;
  quarzel::element_type = quarzel::ElementType::tetra10;
  // The sizes fit together as in a real model: 50 nodes with 3 coordinates give 150, 20 elements
  // with 10 nodes give 200, and 6 modes of 150 values give 900.
  quarzel::fn = 150;
  quarzel::mode_num = 6;
  quarzel::max_length = 9.0;
  quarzel::node_xyz.assign(150, 1.0);
  quarzel::ele_node.assign(200, 1);
  quarzel::mode_vec.assign(900, 1.0);
  quarzel::n_freq.assign(6, 1.0);
  quarzel::mode_order.assign(6, 3);
  quarzel::node_stress.assign(40, 1.0);
  for (double& v : quarzel::size_info) v = 4.0;
  quarzel::result_file_given = 1;
  quarzel::material.assign(3, quarzel::Material{});
  quarzel::material_num = 3;
  quarzel::param.assign(2, quarzel::Parameter{});
  quarzel::param_num = 2;
  quarzel::part_num_o = quarzel::bc_num = quarzel::force_num = 4;
  quarzel::rigid_element_num = quarzel::rigid_force_num = quarzel::rigid_combine_num = 4;
  std::snprintf(quarzel::model_file_name, sizeof quarzel::model_file_name, "other.txt");
}

TEST(Startup, ResetsTheStoreToTheOneNodeStartState) {
  ScopedWorkDir dir;
  // The folder has to be gone first, so that finding it after the call shows that the call created
  // it. This remove takes only an empty folder.
  std::filesystem::remove("log");
  fill_store_as_if_loaded();

  testing::internal::CaptureStdout();
  quarzel::set_startup_defaults();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QUARZEL ver3.01\n");

  EXPECT_TRUE(std::filesystem::is_directory("log"));
  EXPECT_STREQ(quarzel::ver_name, "ver3.01");
  EXPECT_EQ(quarzel::max_length, 1.0);
  EXPECT_EQ(quarzel::fn, 0);
  EXPECT_EQ(quarzel::point_num, 1);
  EXPECT_EQ(quarzel::element_num, 0);
  EXPECT_EQ(quarzel::element_type, quarzel::ElementType::hexa8);
  EXPECT_EQ(quarzel::mode_num, 1);
  // The single start node has its three coordinates at the origin.
  EXPECT_EQ(quarzel::node_xyz, std::vector<double>(3, 0.0));
  EXPECT_TRUE(quarzel::ele_node.empty());
  EXPECT_EQ(quarzel::mode_vec, std::vector<double>(3, 0.0));
  EXPECT_EQ(quarzel::mode_order, std::vector<int>(1, 0));
  EXPECT_EQ(quarzel::n_freq, std::vector<double>(1, 0.0));
  EXPECT_EQ(quarzel::node_stress, std::vector<double>(1, 0.0));
  for (double v : quarzel::size_info) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(quarzel::result_file_given, 0);

  // Both the count and the vector size are required before element 0 is read, since a failed check
  // that went on would index an empty vector.
  ASSERT_EQ(quarzel::material_num, 1);
  ASSERT_EQ(quarzel::material.size(), 1u);
  const quarzel::Material& steel = quarzel::material[0];
  EXPECT_EQ(steel.id, 0);
  EXPECT_STREQ(steel.name, "STEEL");
  EXPECT_EQ(steel.p, 7800.0);
  EXPECT_EQ(steel.E, 2.06e11);
  EXPECT_EQ(steel.nyu, 0.3);
  EXPECT_EQ(steel.G, 0.0);
  EXPECT_EQ(steel.Sy, 0.0);
  EXPECT_EQ(steel.Sd, 0.0);

  ASSERT_EQ(quarzel::param_num, 1);
  ASSERT_EQ(quarzel::param.size(), 1u);
  EXPECT_EQ(quarzel::param[0].id, 0);
  EXPECT_STREQ(quarzel::param[0].name, "mm");
  EXPECT_STREQ(quarzel::param[0].expr, "0.001");
  EXPECT_EQ(quarzel::param[0].value, 0.001);
  // Shows that the parameter can be used in expressions and not merely stored. The expected value
  // is written as the same product, so both sides round alike.
  EXPECT_EQ(quarzel::evaluate("100*mm"), 100 * 0.001);

  EXPECT_STREQ(quarzel::model_file_name, "data/buckle_pipe_plastic2_v207.txt");
  EXPECT_EQ(quarzel::part_num_o, 0);
  EXPECT_EQ(quarzel::bc_num, 0);
  EXPECT_EQ(quarzel::force_num, 0);
  EXPECT_EQ(quarzel::rigid_element_num, 0);
  EXPECT_EQ(quarzel::rigid_force_num, 0);
  EXPECT_EQ(quarzel::rigid_combine_num, 0);
}

// The start-up order: the settings echo, then the version line.
TEST(Startup, VersionLineFollowsTheSettingsEcho) {
  ScopedWorkDir dir;
  std::filesystem::create_directory("setting");
  // The keys are no known labels, so the eleven values are taken by position. One division of 1 MB
  // is just within the allowed range.
  std::ofstream("setting/setting.txt")
      << "a 1\nb 2\nc 3\nd 4\ne 5\nf LX\ng 0\nh 1\ni stop\nj 0.01\nk 1\n";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(quarzel::read_setting_file());
  quarzel::set_startup_defaults();
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind finds the last occurrence, so a result of 0 means that the opening line stands at the
  // start and is printed only once.
  EXPECT_EQ(out.rfind("SETTING FILE OPEN !!\n", 0), 0u);
  // One requested thread gives the same two lines on any machine, so this test can leave the CPU
  // affinity alone. No solver line comes between, as the file has no such entry.
  const std::string tail = "  N_THREADS:1\n  N_THREADS:1\nQUARZEL ver3.01\n";
  // A shorter output would make the unsigned subtraction below wrap round, and substr would throw.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

}  // namespace
