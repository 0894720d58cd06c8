// Linear static analysis through rigid elements: a shaft twisted and pulled through a rigid end
// cap against torsion and bar theory, a rigid part joined to a flexible one, the loads a rigid
// model takes, the failures, and a factor cut into many blocks against one block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;
using quarzel_test::result;

struct AnalysisRun {
  bool ok = false;
  std::string log;
  StaticStage stage;
};

AnalysisRun run_model_text(const std::string& text, double memory_mb = 1e6) {
  quarzel_test::reset_store();
  std::ofstream("model.txt") << text;
  std::strcpy(model_file_name, "model.txt");
  quarzel_test::static_settings(memory_mb, "LMAX");
  testing::internal::CaptureStdout();
  load_model();
  ana_type = AnalysisType::linear_static;
  AnalysisRun r;
  r.ok = run_static_eigen(nullptr, nullptr, &r.stage);
  r.log = testing::internal::GetCapturedStdout();
  return r;
}

// A CYLI shaft of radius R and length L along z, clamped at z = 0, its end face z = L one rigid
// cap loaded by the rigid force `dir` `value`.
std::string shaft(int dr, int dl, double nu, const char* dir, double value) {
  return "material_info\n STEEL 7850 2.1e11 " + std::to_string(nu) +
         "\n%\nparameter\n R 0.02 L 0.2\n%\npart_info\n shaft gray STEEL CYLI R L " +
         std::to_string(dr) + " " + std::to_string(dl) +
         " 0 0 0 0 0 0\n%\nboundary_condition\n clamp xy inf 0 0 0 0 0 0\n%\n"
         "rigid_element\n cap 0 0 L area -1 1 -1 1 L L\n%\nrigid_force\n load cap " +
         dir + " " + std::to_string(value) + "\n%\nEND\n";
}

// Rotation of the end face about z from its nodes: sin θ = (uy dx − ux dy) / |d|² for every node
// off the axis (the expansion is exact for a pure rotation about z), averaged.
double end_face_twist(double L) {
  double sum = 0.0;
  int count = 0;
  for (int n = 0; n < point_num; n++) {
    const double* x = &node_xyz[3 * n];
    const double r2 = x[0] * x[0] + x[1] * x[1];
    if (std::fabs(x[2] - L) > 1e-12 || r2 < 1e-10) continue;
    sum += std::asin((result(0, n, 1) * x[0] - result(0, n, 0) * x[1]) / r2);
    count++;
  }
  EXPECT_GT(count, 0);
  return sum / count;
}

// T L / (G J) with J = π R⁴ / 2; the mesh is an inscribed polygon of 8 dr sides that rounds out
// as dr grows, and its J converges to the circle's.
TEST(StaticRigid, ShaftTwistConvergesToTorsionTheory) {
  quarzel_test::ScopedWorkDir dir;
  const double R = 0.02, L = 0.2, T = 100.0, G = 2.1e11 / (2 * 1.3);
  const double theory = T * L / (G * M_PI * std::pow(R, 4) / 2);
  double previous = 1.0;
  for (int dr : {2, 4, 6}) {
    SCOPED_TRACE(dr);
    const AnalysisRun r = run_model_text(shaft(dr, 5 * dr, 0.3, "rz", T));
    ASSERT_TRUE(r.ok) << r.log;
    const double error = std::fabs(end_face_twist(L) / theory - 1);
    EXPECT_LT(error, previous);
    previous = error;
  }
  EXPECT_LT(previous, 0.015);
}

// With nu = 0 a uniform axial strain is exact for the elements and the rigid cap alike, so every
// node moves by F z / (E A) with A the area of the meshed 8 dr-gon.
TEST(StaticRigid, AxialForceThroughTheCapStretchesByFLOverEA) {
  quarzel_test::ScopedWorkDir dir;
  const int dr = 3;
  const double R = 0.02, F = 5e4, E = 2.1e11;
  const double A = 4 * dr * R * R * std::sin(2 * M_PI / (8 * dr));
  const AnalysisRun r = run_model_text(shaft(dr, 8, 0.0, "z", F));
  ASSERT_TRUE(r.ok) << r.log;
  for (int n = 0; n < point_num; n++) {
    const double z = node_xyz[3 * n + 2];
    EXPECT_NEAR(result(0, n, 2) / (F * 0.2 / (E * A)), z / 0.2, 1e-9) << n;
    EXPECT_NEAR(result(0, n, 0), 0.0, 1e-15);
    // The stress F / A holds at every node, the clamped ones and those of the rigid cap too.
    EXPECT_NEAR(result(2, n, 2) / (F / A), 1.0, 1e-8) << n;
    EXPECT_NEAR(result(1, n, 0) / (F / A), 1.0, 1e-8) << n;
  }
}

// A block of 4 x 2 x 2 hexahedra along x, clamped at x = 0, its half x >= 1 one rigid element.
void block_with_rigid_half() {
  quarzel_test::BlockModel m;
  m.nx = 4;
  m.ny = 2;
  m.nz = 2;
  m.Lx = 2;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  RigidElement e{};
  std::strcpy(e.name, "half");
  e.point[0] = 1.5;
  const double box[6] = {1, 2, -1, 2, -1, 2};
  std::copy(box, box + 6, e.region);
  rigid_element.assign(1, e);
  rigid_element_num = 1;
  RigidForce f{};
  f.dir = 2;
  f.value = -1e6;
  rigid_force.assign(1, f);
  rigid_force_num = 1;
}

AnalysisRun run_static() {
  ana_type = AnalysisType::linear_static;
  AnalysisRun r;
  testing::internal::CaptureStdout();
  r.ok = run_static_eigen(nullptr, nullptr, &r.stage);
  r.log = testing::internal::GetCapturedStdout();
  return r;
}

// Every node of the rigid half keeps its distances to the others and the elements inside it carry
// no strain while the flexible half bends, up to the second order of the rotation θ (~ u_max / 1 m)
// that the expansion applies through its sine and cosine (a linear strain of cos θ − 1).
TEST(StaticRigid, ARigidPartMovesAsOneBody) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  block_with_rigid_half();
  const AnalysisRun r = run_static();
  ASSERT_TRUE(r.ok) << r.log;
  std::vector<int> rigid;
  double flexible_strain = 0.0, rigid_strain = 0.0, u_max = 0.0;
  for (int n = 0; n < point_num; n++) {
    const double x = node_xyz[3 * n];
    double s = 0.0;
    for (int k = 0; k < 3; k++)
      s = std::max({s, std::fabs(result(4, n, k)), std::fabs(result(5, n, k))});
    if (x > 1.6) rigid_strain = std::max(rigid_strain, s);
    if (x < 0.9) flexible_strain = std::max(flexible_strain, s);
    if (x >= 1) rigid.push_back(n);
    u_max = std::max(u_max, std::fabs(result(0, n, 2)));
  }
  EXPECT_GT(flexible_strain, 1e-6);
  EXPECT_LT(rigid_strain, u_max * u_max);
  for (int a : rigid)
    for (int b : rigid) {
      double d0 = 0, d1 = 0;
      for (int k = 0; k < 3; k++) {
        const double dx = node_xyz[3 * a + k] - node_xyz[3 * b + k];
        d0 += dx * dx;
        d1 += std::pow(dx + result(0, a, k) - result(0, b, k), 2);
      }
      EXPECT_NEAR(std::sqrt(d1), std::sqrt(d0), u_max * u_max * 10) << a << " " << b;
    }
  EXPECT_NE(r.log.find("   fn=" + std::to_string(3 * point_num - 27 - 3 * 27 + 6)),
            std::string::npos)
      << r.log;
}

TEST(StaticRigid, PrintsTheCondensedCountsAndTheRigidNodeList) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  block_with_rigid_half();
  const AnalysisRun r = run_static();
  ASSERT_TRUE(r.ok) << r.log;
  // 45 nodes, 9 of them clamped, 27 rigid of which 25 are dropped.
  const int fn_r = 3 * (45 - 9) - 3 * 25;
  const std::string counts = "   fn=" + std::to_string(fn_r) + ", fn_r=" + std::to_string(fn_r) +
                             ", fn_fix=" + std::to_string(3 * 36) + ", fn_free=135\nRigid node\n";
  const size_t at = r.log.find(counts);
  ASSERT_NE(at, std::string::npos) << r.log;
  const std::string list =
      r.log.substr(at + counts.size(), r.log.find('\n', at + counts.size()) - at - counts.size());
  int listed = 0;
  for (size_t p = 0; (p = list.find("  ", p)) != std::string::npos; p += 2) listed++;
  EXPECT_EQ(listed, 27);
  EXPECT_LT(r.log.find("Rigid Transformaion Complete\n"), r.log.find("Static Analysis Start\n"));
}

// Only the first RigidForce record loads a rigid model: node and area forces do not carry over.
TEST(StaticRigid, ForceRecordsAloneLeaveARigidModelAtRest) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  block_with_rigid_half();
  rigid_force.clear();
  rigid_force_num = 0;
  quarzel_test::add_area_force(2, -1e6, {1.9, 2.1, -1, 2, -1, 2});
  const AnalysisRun r = run_static();
  ASSERT_TRUE(r.ok) << r.log;
  for (int n = 0; n < point_num; n++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(result(0, n, k), 0.0);
}

// Rigid elements that leave no two distinct nodes for the masters stop the analysis.
TEST(StaticRigid, NoMasterSetFailsTheAnalysis) {
  struct Case {
    const char* name;
    double box[6];
    const char* message;
  };
  const Case cases[] = {{"no free node", {0, 0, -1, 2, -1, 2}, "selects a free node"},
                        {"a single node", {2, 2, 1, 1, 1, 1}, "selects the single free node"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::static_settings();
    block_with_rigid_half();
    std::copy(c.box, c.box + 6, rigid_element[0].region);
    const AnalysisRun r = run_static();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("The analysis failed; no results were stored"), std::string::npos);
    EXPECT_EQ(fn, fn_free);
  }
}

// Two rigid slabs far apart along a bar make one body: rows near the second slab reach back to
// the masters in the first, far beyond diag_num. A factor cut into many blocks gives the same bits.
TEST(StaticRigid, ManyFactorBlocksGiveTheBitsOfOne) {
  std::vector<double> whole;
  for (double memory_mb : {1e6, 0.02}) {
    SCOPED_TRACE(memory_mb);
    quarzel_test::ScopedWorkDir dir;
    quarzel_test::BlockModel m;
    m.nx = 2;
    m.ny = 2;
    m.nz = 40;
    m.Lz = 20;
    quarzel_test::make_block_model(m);
    quarzel_test::add_plane_support(2, 0.0);
    for (double z : {8.0, 14.0}) {
      RigidElement e{};
      std::strcpy(e.name, "slab");
      e.point[2] = 8.0;
      const double box[6] = {-1, 2, -1, 2, z, z + 1};
      std::copy(box, box + 6, e.region);
      rigid_element.push_back(e);
    }
    rigid_element_num = 2;
    RigidForce f{};
    f.dir = 3;
    f.value = 1e5;
    rigid_force.assign(1, f);
    rigid_force_num = 1;
    quarzel_test::static_settings(memory_mb, "LMAX");
    const AnalysisRun r = run_static();
    ASSERT_TRUE(r.ok) << r.log;
    if (whole.empty()) {
      EXPECT_EQ(r.stage.factor_blocks, 1);
      whole = mode_vec;
    } else {
      EXPECT_GE(r.stage.factor_blocks, 3);
      ASSERT_EQ(mode_vec.size(), whole.size());
      EXPECT_EQ(std::memcmp(mode_vec.data(), whole.data(), whole.size() * sizeof(double)), 0);
    }
  }
}

}  // namespace
