#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;
using quarzel_test::result;

// Writes the model text to a file of that name, loads it and runs the static analysis.
bool run_text(const std::string& name, const std::string& model, std::string& log) {
  std::ofstream(name) << model;
  // The reader replaces only the sections the file has: rigid elements or supports an earlier
  // test left in the store must not reach this model.
  quarzel_test::reset_store();
  std::strcpy(model_file_name, name.c_str());
  quarzel_test::static_settings(1e6, "LMAX");
  testing::internal::CaptureStdout();
  load_model();
  ana_type = AnalysisType::linear_static;
  const bool ok = run_static_eigen();
  log = testing::internal::GetCapturedStdout();
  return ok;
}

// Loads a bundled model (its data/ paths pointed into the source tree) and runs the static
// analysis.
bool run_bundled(const std::string& name, std::string& log) {
  std::ifstream in(quarzel_test::source_path("data/" + name));
  std::stringstream text;
  text << in.rdbuf();
  std::string model = text.str();
  for (size_t at = model.find(" data/"); at != std::string::npos; at = model.find(" data/", at + 1))
    model.replace(at + 1, 5, quarzel_test::source_path("data/"));
  return run_text(name, model, log);
}

double mean_over(int block, int slot, bool (*select)(const double*)) {
  double sum = 0.0;
  int count = 0;
  for (int n = 0; n < point_num; n++)
    if (select(&node_xyz[3 * n])) {
      sum += result(block, n, slot);
      count++;
    }
  EXPECT_GT(count, 0);
  return sum / count;
}

// The numbers each model file states in its comment, from beam theory and F / A.
TEST(StaticBundledModels, CantileverTipMatchesTimoshenko) {
  quarzel_test::ScopedWorkDir dir;
  std::string log;
  ASSERT_TRUE(run_bundled("cantilever.txt", log)) << log;
  EXPECT_EQ(element_num, 640);
  const double tip = mean_over(0, 0, [](const double* x) { return std::fabs(x[2] - 10.0) < 1e-9; });
  EXPECT_NEAR(tip / 1.919333e-5, 1.0, 0.01);
  // One metre above the clamp the fibres at x = 0 carry 9/10 of the root bending stress 6e4 Pa
  // in tension (the nodal values are extrapolated to the surface, hence 5%).
  const double tension =
      mean_over(2, 2, [](const double* x) { return x[2] == 1.0 && x[0] == 0.0; });
  EXPECT_NEAR(tension / 5.4e4, 1.0, 0.05);
  // The clamped root keeps its recovered stresses: M c / I = 6e4 Pa there (the clamp holds the
  // Poisson contraction, hence 5%), and the largest von Mises stress of the model lies next to
  // it, within 3% of 6e4 Pa.
  const double root = mean_over(2, 2, [](const double* x) { return x[2] == 0.0 && x[0] == 0.0; });
  EXPECT_NEAR(root / 6.0e4, 1.0, 0.05);
  double mises_max = 0, mises_max_z = -1;
  for (int n = 0; n < point_num; n++)
    if (result(1, n, 0) > mises_max) mises_max = result(1, n, 0), mises_max_z = node_xyz[3 * n + 2];
  EXPECT_NEAR(mises_max / 6.0e4, 1.0, 0.03);
  EXPECT_LE(mises_max_z, 0.5);
  for (int n = 0; n < point_num; n++) {
    if (node_xyz[3 * n + 2] != 0.0) continue;
    for (int a = 0; a < 3; a++) ASSERT_EQ(result(0, n, a), 0.0) << "clamped node " << n;
  }
}

// A cylinder meshed by CYLI has, at 45 degrees on its circle, a node of a single element per
// layer whose corner angle is nearly 180 degrees (det J there is 0.3 of det J0). Bent by an end
// load, the section at mid-length carries sigma_z = P (L - z) x / I: the ratio to it must be the
// same at every surface node, that one included.
TEST(StaticBundledModels, DistortedCylinderSectionCarriesTheBendingStressAtEveryNode) {
  quarzel_test::ScopedWorkDir dir;
  const std::string model =
      "material_info STEEL 7850 2.1e11 0.3 %\n"
      "part_info shaft gray STEEL CYLI 0.02 0.2 4 10 0 0 0 0 0 0 %\n"
      "boundary_condition clamp xy inf 0 0 0 0 0 0 %\n"
      "apply_force tip area x 1000 -1 1 -1 1 0.2 0.2 %\nEND\n";
  std::string log;
  ASSERT_TRUE(run_text("bent_cylinder.txt", model, log)) << log;
  const double R = 0.02, I = M_PI * R * R * R * R / 4, M = 1000 * 0.1;
  double lo = 1e30, hi = -1e30;
  int count = 0;
  for (int n = 0; n < point_num; n++) {
    const double* x = &node_xyz[3 * n];
    if (std::fabs(x[2] - 0.1) > 1e-9 || std::hypot(x[0], x[1]) < R * (1 - 1e-9) ||
        std::fabs(x[0]) < 0.3 * R)
      continue;
    const double ratio = result(2, n, 2) / (-M * x[0] / I);
    lo = std::min(lo, ratio);
    hi = std::max(hi, ratio);
    count++;
  }
  EXPECT_EQ(count, 26);
  EXPECT_LT(hi - lo, 0.02) << lo << " " << hi;
  EXPECT_NEAR(0.5 * (lo + hi), 1.0, 0.02);
}

// The curved 10-node cylinder: its wall nodes lie on the circle, so the mesh keeps the section
// and its tip deflection meets Timoshenko's F L^3 / (3 E I) + F L / (kappa G A) = 2.11e-5 m
// from below within 2% (the clamp holds the Poisson contraction of the root; the straight-sided
// corner tetrahedra lost 3% of the section and were 4% soft).
TEST(StaticBundledModels, CurvedCylinderTipMatchesTimoshenko) {
  quarzel_test::ScopedWorkDir dir;
  std::string log;
  ASSERT_TRUE(run_bundled("vol_cylinder.txt", log)) << log;
  EXPECT_EQ(element_type, quarzel::ElementType::tetra10);
  const double E = 2.06e11, nu = 0.3, r = 0.01, L = 0.1, F = 100.0;
  const double I = M_PI * r * r * r * r / 4, A = M_PI * r * r, G = E / (2 * (1 + nu));
  const double kappa = 6 * (1 + nu) / (7 + 6 * nu);  // circular section
  const double timoshenko = F * L * L * L / (3 * E * I) + F * L / (kappa * G * A);
  const double tip = -mean_over(0, 1, [](const double* x) { return std::fabs(x[2] - 0.1) < 1e-9; });
  std::printf("    tip %.4e m, Timoshenko %.4e m\n", tip, timoshenko);
  EXPECT_LT(tip / timoshenko, 1.0);
  EXPECT_GT(tip / timoshenko, 0.98);
}

TEST(StaticBundledModels, AxialBarIsUniform) {
  quarzel_test::ScopedWorkDir dir;
  std::string log;
  ASSERT_TRUE(run_bundled("axial_bar.txt", log)) << log;
  for (int n = 0; n < point_num; n++) {
    const double z = node_xyz[3 * n + 2];
    if (z == 0.0) continue;
    EXPECT_NEAR(result(2, n, 2), 1.0e7, 1e-3) << n;
    EXPECT_NEAR(result(1, n, 0), 1.0e7, 1e-3) << n;
    EXPECT_NEAR(result(4, n, 2), 1.0e7 / 2.1e11, 1e-15);
    EXPECT_NEAR(result(0, n, 2), 4.761905e-5 * z, 1e-11);
  }
}

TEST(StaticBundledModels, TetrahedralBlockCarriesForceOverArea) {
  quarzel_test::ScopedWorkDir dir;
  std::string log;
  ASSERT_TRUE(run_bundled("tet_block.txt", log)) << log;
  EXPECT_EQ(element_type, quarzel::ElementType::tetra4);
  EXPECT_EQ(element_num, 288);
  // Saint-Venant: the middle third is in uniform tension whatever the end load distribution.
  const double middle = mean_over(2, 2, [](const double* x) { return x[2] > 0.19 && x[2] < 0.41; });
  EXPECT_NEAR(middle / 1.0e6, 1.0, 0.02);
  const double end = mean_over(0, 2, [](const double* x) { return std::fabs(x[2] - 0.6) < 1e-9; });
  EXPECT_NEAR(end / 8.571e-6, 1.0, 0.05);
}

// Torsion theory with the 32-gon section of the mesh: the twist is the circle's T L / (G J)
// within 2 % (the polygon's J is 1.3 % lower), the surface shear T R / J within 5 % at mid-length
// (nodal values extrapolated to the polygon's corners).
TEST(StaticBundledModels, RigidCapTwistsTheShaftAsTorsionTheory) {
  quarzel_test::ScopedWorkDir dir;
  std::string log;
  ASSERT_TRUE(run_bundled("rigid_shaft.txt", log)) << log;
  const double R = 0.02, L = 0.2, T = 100, J = M_PI * std::pow(R, 4) / 2, G = 2.1e11 / 2.6;
  double twist = 0.0, shear = 0.0;
  int at_end = 0, at_middle = 0;
  for (int n = 0; n < point_num; n++) {
    const double* x = &node_xyz[3 * n];
    const double r = std::hypot(x[0], x[1]);
    if (std::fabs(x[2] - L) < 1e-9 && r > R / 2) {
      twist += (result(0, n, 1) * x[0] - result(0, n, 0) * x[1]) / (r * r);
      at_end++;
    }
    if (std::fabs(x[2] - L / 2) < 1e-9 && r > R * 0.99) {
      shear += std::hypot(result(3, n, 1), result(3, n, 2));
      at_middle++;
    }
  }
  ASSERT_GT(at_end, 0);
  ASSERT_GT(at_middle, 0);
  EXPECT_NEAR(twist / at_end / (T * L / (G * J)), 1.0, 0.02);
  EXPECT_NEAR(shear / at_middle / (T * R / J), 1.0, 0.05);
}

}  // namespace

namespace {

// The rigid-condensed stiffness (rows of the masters reaching far across the matrix) is solved
// alike by the skyline and the sparse solver.
TEST(StaticBundledModels, RigidShaftAlikeWithEitherSolver) {
  std::vector<std::vector<double>> u;
  for (const char* solver : {"SKYLINE", "SPARSE"}) {
    quarzel_test::ScopedWorkDir dir;
    std::strcpy(SOLVER, solver);
    std::string log;
    const bool ok = run_bundled("rigid_shaft.txt", log);
    std::strcpy(SOLVER, "SKYLINE");
    ASSERT_TRUE(ok) << log;
    u.emplace_back(mode_vec.begin(), mode_vec.begin() + fn_free);
  }
  double diff = 0.0, size = 0.0;
  for (size_t k = 0; k < u[0].size(); k++) {
    diff = std::max(diff, std::fabs(u[1][k] - u[0][k]));
    size = std::max(size, std::fabs(u[0][k]));
  }
  EXPECT_GT(size, 0.0);
  EXPECT_LT(diff, 1e-10 * size);
}

}  // namespace
