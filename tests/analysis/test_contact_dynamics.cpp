// Two blocks brought into contact in explicit runs: the penalty contact must carry the push
// without the blocks passing through each other, and friction must hold below mu N and give
// way above it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "model/analysis_info.h"
#include "model/loop_threads.h"
#include "model/model_reader_fixture.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace {

using namespace quarzel;

// A soft 1 x 1 x 0.5 block held at z = 0 and a 0.8 x 0.8 x 0.5 one 0.1 mm above its middle,
// meshed 3 x 3 so that its nodes fall inside the lower block's triangles. Density 1000, E = 1e7 Pa:
// the fastest wave crosses an element in about 3 ms, fifteen steps of 0.2 ms.
std::string two_block_model(const std::string& forces, const std::string& parameters = "") {
  return "material_info\n  SOFT 1000 1e7 0.3\n%\nparameter\n" + parameters +
         "%\n"
         "part_info\n  lower red SOFT RECT 1 1 0.5 2 2 1 0 0 0 0 0 0\n"
         "  upper blue SOFT RECT 0.8 0.8 0.5 3 3 1 0.1 0.1 0.5001 0 0 0\n%\n"
         "boundary_condition\n  base xy inf 0 0 0 0 0 0\n%\n"
         "apply_force\n" +
         forces + "%\nEND\n";
}

// Penalty 1e7 N/m per node, damping ratio 0.2, depth limit 50 mm, friction mu; the 8-point
// hexahedron, or with one_point the one-point one.
std::string contact_ana(double end_time, double c_alfa, double mu, bool one_point = false) {
  char text[512];
  std::snprintf(text, sizeof text,
                "blocks explicit\nd_time 2e-4\nend_time %g\noutput_frequency 250\nC_alfa %g\n"
                "Gravity off\nPlastic off\nElement_contact on\nHexahedron %s\n"
                "ELEMENT_CONTACT\n  face part area 1e7 0.2 0.05 %g -1 2 -1 2 0.4 0.6\n%%\nEND\n",
                end_time, c_alfa, one_point ? "one_point" : "eight_point", mu);
  return text;
}

// Loads the model, sets the run up and runs its steps but the last `left` ones.
void run_to_end(const std::string& model, const std::string& ana, int left = 0, int threads = 2) {
  quarzel_test::reset_store();
  std::ofstream("blocks.ana") << ana;
  const auto loaded = quarzel_test::load_model_text("blocks.txt", model);
  ASSERT_TRUE(loaded.ok) << loaded.out;
  testing::internal::CaptureStdout();
  load_analysis_info();
  N_THREADS = threads;
  ti_current = 1;
  const bool ok = explicit_setup();
  int stop = 0;
  if (ok) explicit_steps(1, explicit_state.time_num - left, &stop);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << out.substr(0, 4000);
  ASSERT_EQ(stop, 0);
  ASSERT_GT(explicit_state.contact.node_count(), 0);
}

// Runs one more step of the run set up by run_to_end.
void next_step(int n) {
  int stop = 0;
  testing::internal::CaptureStdout();
  explicit_steps(n, n + 1, &stop);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(stop, 0);
}

void finish() {
  testing::internal::CaptureStdout();
  explicit_finish();
  testing::internal::GetCapturedStdout();
}

// Nodes of part p's elements.
std::vector<int> part_nodes(int p) {
  std::vector<char> in(point_num, 0);
  for (int e = 0; e < element_num; e++)
    if (p_ele_part_id[e] == p)
      for (int k = 0; k < 8; k++) in[ele_node[8 * e + k] - 1] = 1;
  std::vector<int> nodes;
  for (int n = 0; n < point_num; n++)
    if (in[n]) nodes.push_back(n);
  return nodes;
}

// Height of the lower block's top surface at (x, y) on the current coordinates: the plane of
// its contact triangle whose outline, seen from above, holds the point (-1 when none does).
double lower_top_height(double x, double y) {
  const ContactSurface& s = explicit_state.contact;
  for (int t = 0; t < s.tri_count(); t++) {
    if (s.tri_part[t] != 0) continue;
    const double* v[3];
    for (int k = 0; k < 3; k++) v[k] = &node_cur[3 * s.tri_node[3 * t + k]];
    // Barycentric coordinates of (x, y) in the triangle's projection.
    const double det =
        (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
    const double b1 =
        ((x - v[0][0]) * (v[2][1] - v[0][1]) - (v[2][0] - v[0][0]) * (y - v[0][1])) / det;
    const double b2 =
        ((v[1][0] - v[0][0]) * (y - v[0][1]) - (x - v[0][0]) * (v[1][1] - v[0][1])) / det;
    if (b1 < -1e-12 || b2 < -1e-12 || b1 + b2 > 1 + 1e-12) continue;
    return (1 - b1 - b2) * v[0][2] + b1 * v[1][2] + b2 * v[2][2];
  }
  return -1.0;
}

TEST(ContactDynamics, BlocksUnderASlowlyRisingPushDoNotPassThroughAndCarryIt) {
  for (bool one_point : {false, true}) {
    quarzel_test::ScopedWorkDir dir;
    // 2e5 t N down on the upper block's top face, 1e5 N at the end of 0.5 s.
    const int averaged = 250;
    run_to_end(two_block_model("  push area z -2e5*time -1 2 -1 2 1.0000 1.0002\n"),
               contact_ana(0.5, 0.05, 0.0, one_point), averaged);
    const std::vector<int> upper = part_nodes(1);
    double carried = 0.0, pushed = 0.0, deepest = 0.0;
    for (int n = explicit_state.time_num - averaged; n < explicit_state.time_num; n++) {
      next_step(n);
      for (int p : upper) carried += explicit_state.contact_full[3 * p + 2];
      pushed += 2e5 * quarzel::time;
      for (int p : upper)
        if (std::fabs(node_xyz[3 * p + 2] - 0.5001) < 1e-9)
          deepest = std::max(deepest, lower_top_height(node_cur[3 * p], node_cur[3 * p + 1]) -
                                          node_cur[3 * p + 2]);
    }
    // Quasi-static: over the last 50 ms the contact carries the push; single steps ring by 10 to
    // 20 % as nodes at the edge of the contact come and go.
    EXPECT_NEAR(carried / pushed, 1.0, 0.03);
    // The 16 bottom nodes share 1e5 N on springs of 1e7 N/m, about 0.6 mm each, and the lower
    // block's nodes press up into the upper one: far inside the 50 mm depth limit.
    EXPECT_GT(deepest, 0.0);
    EXPECT_LT(deepest, 0.1 * 0.05);
    finish();
  }
}

// Mean x displacement of the upper block's bottom nodes.
double bottom_slip() {
  double sum = 0.0;
  int count = 0;
  for (int n : part_nodes(1)) {
    if (std::fabs(node_xyz[3 * n + 2] - 0.5001) > 1e-9) continue;
    sum += node_cur[3 * n] - node_xyz[3 * n];
    count++;
  }
  return sum / count;
}

struct PullCase {
  double pull_over_mu_n;
  bool slides;
};

class ContactFriction : public testing::TestWithParam<PullCase> {};

// Slide of a rigid block of mass m at t_end under Coulomb friction mu N and a pull rising
// linearly from 0 at t0 to P at t0 + 0.05 and then held.
double coulomb_slide(double P, double muN, double m, double t0, double t_end) {
  double v = 0.0, x = 0.0;
  const double dt = 1e-6;
  for (double t = t0; t < t_end; t += dt) {
    const double pull = P * std::min(1.0, (t - t0) / 0.05);
    v += std::max(0.0, pull - muN) / m * dt;
    x += v * dt;
  }
  return x;
}

// N = 4e4 N is reached at 0.2 s and held; from 0.3 s a pull along x, rising over 50 ms and then
// held, acts on the upper block's bottom face (no overturning moment). With mu = 0.3 the block
// holds at half of mu N and slides at twice mu N as a rigid block under Coulomb friction would.
TEST_P(ContactFriction, HoldsBelowMuNAndSlidesAbove) {
  quarzel_test::ScopedWorkDir dir;
  const double mu = 0.3, N = 4e4, m = 320.0, t0 = 0.3, t_end = 0.4;
  const double pull = GetParam().pull_over_mu_n * mu * N;
  char parameters[256];
  std::snprintf(parameters, sizeof parameters, "  P %g r %g t0 %g t1 %g\n", pull, pull / 0.05, t0,
                t0 + 0.05);
  run_to_end(two_block_model(
                 "  press area z SWITCH(time-0.2,-4e4,-4e4,-2e5*time) -1 2 -1 2 1.0000 1.0002\n"
                 "  pull area x SWITCH(time-t1,P,P,SWITCH(time-t0,r*(time-t0),0,0)) -1 2 -1 2 "
                 "0.50005 0.50015\n",
                 parameters),
             contact_ana(t_end, 0.0, mu));
  const double slip = bottom_slip();
  if (GetParam().slides) {
    const double expected = coulomb_slide(pull, mu * N, m, t0, quarzel::time);
    EXPECT_GT(slip, 0.7 * expected);
    EXPECT_LT(slip, 1.5 * expected);
  } else {
    // The contact keeps no stick state, so the vibrating nodes of a held block creep a little
    // (and the soft block shears): allow 5 % of the 50 mm it would slide without friction.
    const double frictionless = coulomb_slide(pull, 0.0, m, t0, quarzel::time);
    EXPECT_LT(std::fabs(slip), 0.05 * frictionless);
  }
  finish();
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactFriction,
                         testing::Values(PullCase{0.5, false}, PullCase{2.0, true}));

// The contact forces are summed in node order after the parallel search: a run with friction
// on one thread and on three ends in the same bits.
TEST(ContactDynamics, OneAndSeveralThreadsGiveTheSameRun) {
  std::vector<double> end_state[2];
  const int saved_grain = loop_grain;
  loop_grain = 4;  // several threads on these few nodes and elements
  for (int run = 0; run < 2; run++) {
    quarzel_test::ScopedWorkDir dir;
    run_to_end(two_block_model("  push area z -2e6*time -1 2 -1 2 1.0000 1.0002\n"
                               "  pull area x 3e3 -1 2 -1 2 0.50005 0.50015\n"),
               contact_ana(0.05, 0.0, 0.3), 0, run == 0 ? 1 : 3);
    end_state[run] = node_cur;
    int touching = 0;
    for (int h : explicit_state.contact_work.hit) touching += h >= 0;
    EXPECT_GT(touching, 10);
    finish();
  }
  loop_grain = saved_grain;
  ASSERT_EQ(end_state[0].size(), end_state[1].size());
  EXPECT_EQ(0, std::memcmp(end_state[0].data(), end_state[1].data(),
                           end_state[0].size() * sizeof(double)));
}

}  // namespace
