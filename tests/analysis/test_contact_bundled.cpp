// The bundled contact model: a steel block dropped on a steel base bounces off it, as its text
// says, with the contact surface counts it quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "model/analysis_info.h"
#include "model/model_reader.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

TEST(ContactBundledModel, DroppedBlockBouncesOffTheBase) {
  quarzel_test::ScopedWorkDir dir;
  QuietRun quiet;
  ASSERT_TRUE(quarzel_test::set_up_bundled_explicit("block_drop"));
  const ExplicitState& s = explicit_state;
  std::vector<int> block, bottom;
  for (int n = 0; n < point_num; n++) {
    if (node_xyz[3 * n + 2] > 0.0505) block.push_back(n);
    if (std::fabs(node_xyz[3 * n + 2] - 0.051) < 1e-9) bottom.push_back(n);
  }
  auto mean_vz = [&] {
    double v = 0.0;
    for (int n : block) v += s.v_full[3 * n + 2];
    return v / block.size();
  };
  double lowest = 1.0, v_before = 0.0;
  int stop = 0;
  for (int n = 1; n < s.time_num && stop == 0; n += 10) {
    explicit_steps(n, std::min(n + 10, s.time_num), &stop);
    for (int b : bottom) lowest = std::min(lowest, node_cur[3 * b + 2]);
    if (n < 900) v_before = mean_vz();
  }
  const double v_after = mean_vz();
  explicit_finish();
  const std::string log = quiet.log();
  ASSERT_EQ(stop, 0);
  for (const char* line : {"ccc=568\n", "Unique Nnode_s=572, 2272\n", "Nnode_s=170, 572\n",
                           "N_tri=272, 7728\n", "Nnode_s=170\n", "Ntri_s=272\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Falling at 2 m/s (gravity adds 5 mm/s by the impact at 0.5 ms), then bouncing back: the
  // contact returns most of the energy, some stays ringing in the blocks; never faster than 2.
  EXPECT_NEAR(v_before, -2.0, 0.01);
  EXPECT_GT(v_after, 1.2);
  EXPECT_LT(v_after, 2.0);
  // At the deepest the bottom is about v sqrt(m / K) = 24 micrometres into the base's face.
  EXPECT_LT(lowest, 0.05 - 5e-6);
  EXPECT_GT(lowest, 0.05 - 1e-4);
}

}  // namespace
