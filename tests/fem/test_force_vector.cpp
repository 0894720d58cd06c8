// The load vector: point forces found within 1e-7, area forces shared by diagonal stiffness on
// hexahedra and equally on tetrahedra, loads on supports reported and dropped, later records
// overriding earlier ones with a warning.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>

#include "fem/force_vector.h"
#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// The unit cube cut into 4-node tetrahedra.
Mesh unit_cube_tetra4() {
  return tetra4_grid(
      1, 1, 1,
      [](int i, int j, int k) {
        return std::array<double, 3>{1.0 * i, 1.0 * j, 1.0 * k};
      },
      true);
}

ApplyForce point_force(int dir, double value, std::array<double, 3> p) {
  ApplyForce f{};
  f.type = ForceType::node;
  f.dir = dir;
  f.value = value;
  for (int a = 0; a < 3; a++) f.point[a] = p[a];
  return f;
}

ApplyForce area_force(int dir, double value, std::array<double, 6> box) {
  ApplyForce f{};
  f.type = ForceType::area;
  f.dir = dir;
  f.value = value;
  for (int a = 0; a < 6; a++) f.area[a] = box[a];
  return f;
}

// The installed model with the nodes picked by `fixed` supported: the free list and the
// compressed stiffness rows reduced to the free DOFs.
struct Supported {
  std::vector<int> free_list, dof_map;
  std::vector<int> row_len, row_start, cols;
  std::vector<double> K;
  TNT::Array2D<double> Kd;  // dense stiffness of the unsupported model
};

Supported support(const std::function<bool(const double*)>& fixed) {
  Supported s;
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> Md;
  assemble_dense(D, s.Kd, Md);
  const CompressedRowsOfMesh r = rows_of_installed_mesh();
  std::vector<double> K(r.cols.size(), 0.0), M(r.cols.size(), 0.0);
  testing::internal::CaptureStdout();
  calculate_KM_sparse(r.row_len.data(), r.row_start.data(), r.cols.data(), K.data(), M.data(), D,
                      nodes_per_element());
  testing::internal::GetCapturedStdout();
  s.dof_map.assign(3 * point_num, -1);
  for (int d = 0; d < 3 * point_num; d++)
    if (!fixed(&node_xyz[3 * (d / 3)])) {
      s.dof_map[d] = static_cast<int>(s.free_list.size());
      s.free_list.push_back(d);
    }
  fn = static_cast<int>(s.free_list.size());
  for (int d : s.free_list) {
    s.row_start.push_back(static_cast<int>(s.cols.size()));
    for (int k = r.row_start[d]; k < r.row_start[d] + r.row_len[d]; k++)
      if (s.dof_map[r.cols[k]] >= 0) {
        s.cols.push_back(s.dof_map[r.cols[k]]);
        s.K.push_back(K[k]);
      }
    s.row_len.push_back(static_cast<int>(s.cols.size()) - s.row_start.back());
  }
  return s;
}

std::vector<double> run(const Supported& s, const std::vector<ApplyForce>& records,
                        std::string& out) {
  force = records;
  force_num = static_cast<int>(records.size());
  std::vector<double> F(fn, -1.0);
  testing::internal::CaptureStdout();
  make_force_vector(F.data(), s.free_list.data(), s.row_len.data(), s.row_start.data(),
                    s.cols.data(), s.K.data());
  out = testing::internal::GetCapturedStdout();
  return F;
}

const char kFixedError[] =
    "### ERROR ###\nSome force vectors are applied at fixed degree points.\n";

std::array<double, 3> unit_grid(int i, int j, int k) {
  return {0.5 * i, 0.5 * j, 0.5 * k};
}

}  // namespace

TEST(MakeForceVector, PointForceFindsTheNodeWithin1e7) {
  install_material(100.0, 0.3, 1.0);
  install_mesh(hexa_grid(2, 2, 1, unit_grid));
  const Supported s = support([](const double* x) { return x[2] == 0; });
  struct Case {
    double offset;
    bool applied;
  };
  for (const Case& c : {Case{5e-8, true}, Case{-5e-8, true}, Case{2e-7, false}}) {
    std::string out;
    const auto F = run(s, {point_force(1, 7.5, {0.5 + c.offset, 1.0, 0.5 - c.offset})}, out);
    const int node = 7 + 9;  // (1, 2, 1)
    for (int k = 0; k < fn; k++)
      EXPECT_EQ(F[k], c.applied && s.free_list[k] == 3 * node + 1 ? 7.5 : 0.0) << c.offset;
    // A force that finds no node is not silently lost: the console says so.
    EXPECT_EQ(out, c.applied ? std::string("Force Number 1\n")
                             : "Force Number 1\nWARNING: force 1 (): no node within 1e-7 of "
                               "(5.000002e-01, 1.000000e+00, 4.999998e-01); the force is not "
                               "applied\n");
  }
}

TEST(MakeForceVector, LoadsOnSupportedDofsAreReportedAndDropped) {
  install_material(100.0, 0.3, 1.0);
  install_mesh(hexa_grid(2, 2, 1, unit_grid));
  const Supported s = support([](const double* x) { return x[2] == 0; });
  std::string out;
  const auto F = run(s, {point_force(2, 3.0, {0.5, 0.5, 0.0})}, out);
  EXPECT_EQ(out, std::string("Force Number 1\n") + kFixedError);
  for (double f : F) EXPECT_EQ(f, 0.0);
}

TEST(MakeForceVector, TetrahedralAreaForceIsSharedEquallyOverSelectedPoints) {
  install_material(100.0, 0.3, 1.0);
  install_mesh(unit_cube_tetra4());
  struct Case {
    const char* name;
    std::function<bool(const double*)> fixed;
    double share_sum;
    int errors;
  };
  const std::vector<Case> cases = {
      {"all free", [](const double* x) { return x[2] == 0; }, 100.0, 0},
      // One top node supported: its quarter is lost, the others keep 25 N each.
      {"one supported", [](const double* x) { return x[2] == 0 || (x[0] == 1 && x[1] == 1); }, 75.0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Supported s = support(c.fixed);
    std::string out;
    const auto F = run(s, {area_force(2, 100.0, {0, 1, 0, 1, 1, 1})}, out);
    double sum = 0;
    for (int k = 0; k < fn; k++) {
      const int d = s.free_list[k];
      const bool top = node_xyz[3 * (d / 3) + 2] == 1 && d % 3 == 2;
      EXPECT_EQ(F[k], top ? 25.0 : 0.0) << d;
      sum += F[k];
    }
    EXPECT_DOUBLE_EQ(sum, c.share_sum);
    std::string expected = "Force Number 1\n";
    for (int e = 0; e < c.errors; e++) expected += kFixedError;
    char line[96];
    std::snprintf(line, sizeof line, "  points in area:4\n   area_force=%.3e,force_value=%.3e\n",
                  c.share_sum, 100.0);
    EXPECT_EQ(out, expected + line);
  }
}

TEST(MakeForceVector, HexahedralAreaForceFollowsDiagonalStiffness) {
  install_material(100.0, 0.3, 1.0);
  install_mesh(hexa_grid(2, 2, 1, unit_grid));
  const Supported s = support([](const double* x) { return x[2] == 0; });
  std::string out;
  const auto F = run(s, {area_force(0, -60.0, {0, 1, 0, 1, 0.5, 0.5})}, out);
  double sum = 0, weights = 0;
  for (int n = 9; n < 18; n++) weights += s.Kd[3 * n][3 * n];
  double corner = 0, edge = 0, centre = 0;
  for (int n = 9; n < 18; n++) {
    const double f = F[s.dof_map[3 * n]];
    EXPECT_NEAR(f, -60.0 * s.Kd[3 * n][3 * n] / weights, 1e-12);
    sum += f;
    const int i = (n - 9) % 3, j = (n - 9) / 3;
    const int border = (i != 1) + (j != 1);
    (border == 2 ? corner : border == 1 ? edge : centre) = std::fabs(f);
  }
  EXPECT_NEAR(sum, -60.0, 1e-12);
  EXPECT_LT(corner, edge);
  EXPECT_LT(edge, centre);
  EXPECT_EQ(
      out,
      "Force Number 1\n  points in area:9\n\n   area_force=-6.000e+01,force_value=-6.000e+01\n");
}

// The later record's value stands, and every record that takes over DOFs loaded by an earlier
// one says so: one warning per earlier record, with the number of DOFs.
TEST(MakeForceVector, LaterRecordSetsTheSharedEntryAndWarns) {
  install_material(100.0, 0.3, 1.0);
  install_mesh(unit_cube_tetra4());
  const Supported s = support([](const double* x) { return x[2] == 0; });
  ApplyForce point = point_force(2, 9.0, {1, 1, 1});
  ApplyForce area = area_force(2, 100.0, {0, 1, 0, 1, 1, 1});
  std::strcpy(point.name, "corner");
  std::strcpy(area.name, "top");
  const int k = s.dof_map[3 * 7 + 2];
  std::string out;
  EXPECT_EQ(run(s, {point, area}, out)[k], 25.0);
  EXPECT_NE(out.find("WARNING: force 2 (top) replaces the load of force 1 (corner) at 1 DOFs: "
                     "entries are set, not added\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(run(s, {area, point}, out)[k], 9.0);
  EXPECT_EQ(run(s, {area, point}, out)[s.dof_map[3 * 6 + 2]], 25.0);
  EXPECT_NE(out.find("WARNING: force 2 (corner) replaces the load of force 1 (top) at 1 DOFs"),
            std::string::npos)
      << out;
  // Another direction at the same node is another DOF: no warning.
  point.dir = 0;
  run(s, {area, point}, out);
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// A loaded face split into two area records that share an edge: the three edge nodes take the
// second record's share only, and the console names both records; the second record also
// overwrites a point load, which gets its own line.
TEST(MakeForceVector, SplitFaceSharingAnEdgeIsReported) {
  install_material(100.0, 0.3, 1.0);
  install_mesh(tetra4_grid(2, 2, 1, unit_grid, true));
  const Supported s = support([](const double* x) { return x[2] == 0; });
  ApplyForce left = area_force(2, 60.0, {0, 0.5, 0, 1, 0.5, 0.5});
  ApplyForce tip = point_force(2, 1.0, {1, 1, 0.5});
  ApplyForce right = area_force(2, 60.0, {0.5, 1, 0, 1, 0.5, 0.5});
  std::strcpy(left.name, "left");
  std::strcpy(tip.name, "tip");
  std::strcpy(right.name, "right");
  std::string out;
  const auto F = run(s, {left, tip, right}, out);
  const std::string first =
      "WARNING: force 3 (right) replaces the load of force 1 (left) at 3 DOFs";
  const std::string second =
      "WARNING: force 3 (right) replaces the load of force 2 (tip) at 1 DOFs";
  const size_t a = out.find(first), b = out.find(second);
  ASSERT_NE(a, std::string::npos) << out;
  ASSERT_NE(b, std::string::npos) << out;
  EXPECT_LT(a, b);
  EXPECT_EQ(out.find("WARNING", b + 1), std::string::npos) << out;
  double total = 0;
  for (double f : F) total += f;
  EXPECT_DOUBLE_EQ(total, 60.0 + 60.0 * 3 / 6);  // left keeps 3 of its 6 points
}

TEST(MakeForceVector, PointForceTakesTheLowestNumberedNodeWithinTolerance) {
  // Nodes 4 and 5 both lie within 1e-7 of the point; node 5 has the smaller x.
  install_material(100.0, 0.3, 1.0);
  Mesh m;
  m.type = 1;
  m.npe = 4;
  m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2 + 9e-8, 2, 2, 2 - 9e-8, 2, 2};
  m.conn = {1, 2, 3, 4};
  install_mesh(m);
  const Supported s = support([](const double*) { return false; });
  std::string out;
  const auto F = run(s, {point_force(0, 4.0, {2, 2, 2})}, out);
  for (int k = 0; k < fn; k++) EXPECT_EQ(F[k], k == 3 * 4 ? 4.0 : 0.0) << k;
}
