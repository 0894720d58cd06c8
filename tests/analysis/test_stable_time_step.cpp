// The stable time step of the explicit run: the Lanczos estimate of omega_max against the closed
// form of a spring chain, and the printed step against the step at which a run really blows up,
// for Poisson's ratios up to 0.49 on regular and distorted meshes of every element type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/stable_time_step.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "model/loop_threads.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

// A chain of n unit masses between two walls on unit springs: lambda_j = 2 (1 - cos(j pi /
// (n + 1))), so the largest is 2 (1 + cos(pi / (n + 1))). Lanczos approaches it from below.
TEST(StableTimeStep, LanczosFindsTheTopOfASpringChain) {
  for (int n : {7, 60, 400}) {
    std::vector<double> mass(n, 1.0);
    std::vector<int> dofs(n);
    for (int i = 0; i < n; i++) dofs[i] = i;
    const StiffnessProduct K = [n](const double* x, double* y) {
      for (int i = 0; i < n; i++)
        y[i] = 2 * x[i] - (i > 0 ? x[i - 1] : 0.0) - (i + 1 < n ? x[i + 1] : 0.0);
    };
    int steps = 0;
    const double lambda = largest_eigenvalue(K, dofs, mass, 300, &steps);
    const double exact = 2 * (1 + std::cos(M_PI / (n + 1)));
    EXPECT_LE(lambda, exact * (1 + 1e-12)) << n;
    EXPECT_GT(lambda, exact * (1 - 1e-4)) << n;  // the step within 5e-5
    EXPECT_LE(steps, 300) << n;
  }
}

// Masses scale the eigenvalue: a chain of mass 4 has a quarter of the unit chain's.
TEST(StableTimeStep, MassesScaleTheEigenvalue) {
  const int n = 30;
  std::vector<int> dofs(n);
  for (int i = 0; i < n; i++) dofs[i] = i;
  const StiffnessProduct K = [](const double* x, double* y) {
    for (int i = 0; i < n; i++)
      y[i] = 2 * x[i] - (i > 0 ? x[i - 1] : 0.0) - (i + 1 < n ? x[i + 1] : 0.0);
  };
  int steps = 0;
  const double unit = largest_eigenvalue(K, dofs, std::vector<double>(n, 1.0), 300, &steps);
  const double heavy = largest_eigenvalue(K, dofs, std::vector<double>(n, 4.0), 300, &steps);
  EXPECT_NEAR(heavy, unit / 4, 1e-9 * unit);
}

struct StepCase {
  int element_type;
  double nu;
  bool distorted;
};

// A free block of 3 x 3 x 2 elements, its inner grid points moved by up to a fifth of the
// spacing when distorted; element type 3 is the one-point hexahedron.
void block(const StepCase& c) {
  quarzel_test::BlockModel m;
  m.element_type = c.element_type % 3;
  m.nx = m.ny = 3;
  m.nz = 2;
  m.Lx = m.Ly = 0.3;
  m.Lz = 0.2;
  m.nu = c.nu;
  if (c.distorted)
    m.distort = [](double* x) {
      const bool inner = x[0] > 1e-9 && x[0] < 0.3 - 1e-9 && x[1] > 1e-9 && x[1] < 0.3 - 1e-9 &&
                         x[2] > 1e-9 && x[2] < 0.2 - 1e-9;
      if (!inner) return;
      x[0] += 0.02 * std::sin(37 * x[1] + 11 * x[2]);
      x[1] += 0.02 * std::cos(23 * x[0] + 5 * x[2]);
      x[2] += 0.02 * std::sin(17 * x[0] + 29 * x[1]);
    };
  quarzel_test::make_block_model(m);
  hexa8_one_point = c.element_type == 3 ? 1 : 0;
}

// Largest displacement after `steps` steps of d_time dt from a kick at one corner (every mode
// gets a share of it); infinite when the run stopped on a non-finite increment.
double amplitude_after(const StepCase& c, double dt, int steps) {
  block(c);
  quarzel_test::explicit_settings(dt, steps * dt, steps);
  unstable_step_go_on = 1;
  quarzel_test::add_initial_velocity(
      quarzel_test::box_velocity(0, "1", {-0.01, 0.01, -0.01, 0.01, -0.01, 0.01}));
  QuietRun quiet;
  EXPECT_TRUE(explicit_setup());
  int stop = 0;
  explicit_steps(1, explicit_state.time_num, &stop);
  double largest = 0.0;
  for (int p = 0; p < fn_free; p++)
    largest = std::max(largest, std::fabs(node_cur[p] - node_xyz[p]));
  explicit_finish();
  return stop == 1 ? INFINITY : largest;
}

double printed_step(const StepCase& c) {
  block(c);
  quarzel_test::explicit_settings(1e-9, 0.0, 1);
  QuietRun quiet;
  EXPECT_TRUE(explicit_setup());
  const double step = explicit_state.stable_step;
  explicit_finish();
  return step;
}

// The step the set-up gives is the critical one to 5 % for every element type (3: the one-point
// hexahedron) and Poisson's ratio: over 600 steps 0.95 of it stays below the distance the kicked
// node would travel at its initial 1 m/s, 1.05 of it grows by many orders (the 8-point
// hexahedra stiffen towards nu = 0.5, so their step falls faster than the wave speed rises).
TEST(StableTimeStep, PrintedStepIsTheCriticalStepToFivePercent) {
  quarzel_test::ScopedWorkDir dir;
  std::vector<StepCase> cases;
  for (int type : {0, 1, 2, 3})
    for (double nu : {0.0, 0.3, 0.45, 0.49})
      for (bool distorted : {false, true}) cases.push_back({type, nu, distorted});
  for (const StepCase& c : cases) {
    const double step = printed_step(c);
    ASSERT_GT(step, 0.0);
    const double below = amplitude_after(c, 0.95 * step, 600);
    const double above = amplitude_after(c, 1.05 * step, 600);
    EXPECT_LT(below, 600 * 0.95 * step) << c.element_type << " " << c.nu << " " << c.distorted;
    EXPECT_GT(above, 1e6 * below) << c.element_type << " " << c.nu << " " << c.distorted;
  }
}

// The estimate is the same bits on one thread and on three.
TEST(StableTimeStep, ThreadCountDoesNotChangeTheStep) {
  quarzel_test::ScopedWorkDir dir;
  const int saved_grain = loop_grain;
  loop_grain = 4;
  double step[2];
  for (int k = 0; k < 2; k++) {
    block({0, 0.3, true});
    quarzel_test::explicit_settings(1e-9, 0.0, 1);
    N_THREADS = k == 0 ? 1 : 3;
    QuietRun quiet;
    EXPECT_TRUE(explicit_setup());
    step[k] = explicit_state.stable_step;
    explicit_finish();
  }
  loop_grain = saved_grain;
  EXPECT_EQ(step[0], step[1]);
}

// A step above the stable one is refused with the stable step and a safe value named, unless
// the analysis information says go on; the safe value is stable.
TEST(StableTimeStep, AStepAboveItIsRefusedUnlessTheUserGoesOn) {
  quarzel_test::ScopedWorkDir dir;
  const StepCase c{0, 0.3, false};
  const double step = printed_step(c);
  for (int go_on : {0, 1}) {
    block(c);
    quarzel_test::explicit_settings(1.5 * step, 10 * step, 1);
    unstable_step_go_on = go_on;
    QuietRun quiet;
    const bool ok = explicit_setup();
    const bool active = explicit_state.active;
    explicit_finish();
    const std::string log = quiet.log();
    EXPECT_EQ(ok, go_on == 1);
    EXPECT_EQ(active, go_on == 1);
    EXPECT_NE(log.find(go_on ? "Warning: " : "Error: "), std::string::npos) << log;
    EXPECT_NE(log.find("is above the stable time step"), std::string::npos) << log;
    EXPECT_EQ(fn, fn_free);
  }
  const double safe = safe_time_step(step);
  EXPECT_LE(safe, 0.9 * step);
  EXPECT_GE(safe, 0.8 * step);
  EXPECT_LT(amplitude_after(c, safe, 600), 600 * safe);
}

}  // namespace
