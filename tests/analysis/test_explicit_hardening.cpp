// A free steel bar pulled slowly from both ends to five times its yield strain, with linear
// hardening: closed forms of uniaxial stress, sigma = Sy + H eps_p and eps_p = eps - sigma / E,
// read from the run's nodal stress, displacement and plastic strain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "model/run_results.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

TEST(ExplicitHardening, PulledBarFollowsTheHardeningLine) {
  const double E = 2e11, Sy = 2e8, L = 1.0;
  for (const double H : {E / 100, 0.0}) {
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::BlockModel m;
    m.nx = 8;
    m.Lx = L;
    m.Ly = m.Lz = 0.05;
    m.E = E;
    m.nu = 0.3;
    m.rho = 7850;
    quarzel_test::make_block_model(m);
    // Each end moves 2.5 mm over T = 10 ms (50 times the time a wave runs the bar) on a smooth
    // velocity v (1 - cos(pi t / T)) / 2, so the bar stretches by 5 times Sy / E = 5e-3.
    const double T = 1e-2, v = 2 * 2.5e-3 / T;
    quarzel_test::explicit_settings(2e-6, T, 500);
    C_alfa = 0.02;
    quarzel_test::plastic_material(E / 2.6, Sy);
    material[0].Sd = H;
    char pull[128], push[128];
    std::snprintf(pull, sizeof pull, "%.6g*(1-cos(3.14159265358979*time/%g))/2", v, T);
    std::snprintf(push, sizeof push, "-%.6g*(1-cos(3.14159265358979*time/%g))/2", v, T);
    quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, push, {0, 0, -1, 1, -1, 1}));
    quarzel_test::add_velocity_input(quarzel_test::box_velocity(0, pull, {L, L, -1, 1, -1, 1}));
    QuietRun quiet;
    ASSERT_TRUE(explicit_run()) << quiet.log();
    quiet.log();
    // The middle half of the bar: strain from the displacement of its planes x = L/4, 3L/4,
    // stress and plastic strain as the nodal means there.
    const std::vector<int> lo = quarzel_test::nodes_on_plane(0, L / 4),
                           hi = quarzel_test::nodes_on_plane(0, 3 * L / 4);
    auto mean_ux = [](const std::vector<int>& nodes) {
      double s = 0.0;
      for (int n : nodes) s += node_cur[3 * n] - node_xyz[3 * n];
      return s / nodes.size();
    };
    const double eps = (mean_ux(hi) - mean_ux(lo)) / (L / 2);
    ASSERT_NEAR(eps, 5 * Sy / E, 0.05 * 5 * Sy / E);
    double sigma = 0.0, eps_p = 0.0;
    int count = 0;
    const std::size_t last = static_cast<std::size_t>(mode_num - 1) * point_num;
    for (int n = 0; n < point_num; n++) {
      if (node_xyz[3 * n] < L / 4 - 1e-9 || node_xyz[3 * n] > 3 * L / 4 + 1e-9) continue;
      sigma += analysis_fields.node_sig[6 * n];
      eps_p += node_plastic_strain[last + n];
      count++;
    }
    sigma /= count;
    eps_p /= count;
    EXPECT_NEAR(sigma, Sy + H * eps_p, 0.005 * sigma) << H;
    EXPECT_NEAR(eps_p, eps - sigma / E, 0.01 * eps_p) << H;
    EXPECT_NEAR(sigma, Sy + E * H / (E + H) * (eps - Sy / E), 0.005 * sigma) << H;
  }
}

}  // namespace
