#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;
using quarzel_test::result;

constexpr double L = 2.0, t = 3.0e6, E = 7.0e10;

// Consistent nodal loads of the uniform traction t (x direction) on the face x = L.
std::vector<double> end_face_loads() {
  std::vector<double> load(point_num, 0.0);
  const int npe = nodes_per_element();
  auto on_face = [](int n) { return node_xyz[3 * n] == L; };
  auto yz = [](int n, int c) { return node_xyz[3 * n + 1 + c]; };
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[e * npe];
    if (element_type == ElementType::hexa8) {
      // Local nodes 4..7 form the face xi = +1 (cyclic); 2 x 2 Gauss on the bilinear map.
      const int q[4] = {nodes[4] - 1, nodes[5] - 1, nodes[6] - 1, nodes[7] - 1};
      if (!on_face(q[0]) || !on_face(q[1]) || !on_face(q[2]) || !on_face(q[3])) continue;
      const double s_of[4] = {-1, 1, 1, -1}, r_of[4] = {-1, -1, 1, 1}, g = 1 / std::sqrt(3.0);
      for (double s : {-g, g})
        for (double r : {-g, g}) {
          double ds[2] = {0, 0}, dr[2] = {0, 0}, N[4];
          for (int i = 0; i < 4; i++) {
            N[i] = 0.25 * (1 + s_of[i] * s) * (1 + r_of[i] * r);
            for (int c = 0; c < 2; c++) {
              ds[c] += 0.25 * s_of[i] * (1 + r_of[i] * r) * yz(q[i], c);
              dr[c] += 0.25 * r_of[i] * (1 + s_of[i] * s) * yz(q[i], c);
            }
          }
          const double dA = std::fabs(ds[0] * dr[1] - ds[1] * dr[0]);
          for (int i = 0; i < 4; i++) load[q[i]] += t * N[i] * dA;
        }
      continue;
    }
    int corner[3], k = 0;
    for (int j = 0; j < 4; j++)
      if (on_face(nodes[j] - 1) && k < 3) corner[k++] = j;
    if (k < 3 || (on_face(nodes[0] - 1) + on_face(nodes[1] - 1) + on_face(nodes[2] - 1) +
                  on_face(nodes[3] - 1)) != 3)
      continue;
    const int a = nodes[corner[0]] - 1, b = nodes[corner[1]] - 1, c = nodes[corner[2]] - 1;
    const double area = 0.5 * std::fabs((yz(b, 0) - yz(a, 0)) * (yz(c, 1) - yz(a, 1)) -
                                        (yz(b, 1) - yz(a, 1)) * (yz(c, 0) - yz(a, 0)));
    if (element_type == ElementType::tetra4) {
      for (int j = 0; j < 3; j++) load[nodes[corner[j]] - 1] += t * area / 3;
      continue;
    }
    // Quadratic triangle: nothing at the corners, a third at each midside node.
    const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (int m = 0; m < 6; m++) {
      bool both = true;
      for (int end : edges[m]) both &= on_face(nodes[end] - 1);
      if (both) load[nodes[4 + m] - 1] += t * area / 3;
    }
  }
  return load;
}

struct PatchCase {
  const char* name;
  int element_type;
  bool general_distortion;  // false: a map that keeps every cell a parallelepiped
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const PatchCase& c, std::ostream* os) {
  *os << c.name;
}

class StaticPatch : public testing::TestWithParam<PatchCase> {};

// Uniform tension through the whole driver on a distorted mesh: every node shows sigma_x = t,
// eps_x = t / E, u = (t x / E, 0, 0). nu = 0, so the clamped face restrains no contraction.
TEST_P(StaticPatch, UniformTensionIsExactAtEveryNode) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::static_settings();
  const PatchCase& c = GetParam();
  quarzel_test::BlockModel m;
  m.nx = 4;
  m.ny = 2;
  m.nz = 3;
  m.Lx = L;
  m.E = E;
  m.nu = 0.0;
  m.element_type = c.element_type;
  if (c.general_distortion) {
    // Interior grid points move in all directions, side-face points only within their face.
    m.distort = [](double* x) {
      const double wave = std::sin(7.1 * x[0] + 3.3 * x[1] + 5.7 * x[2]);
      if (x[0] > 0 && x[0] < L) x[0] += 0.12 * wave;
      if (x[1] > 0 && x[1] < 1 && x[2] > 0 && x[2] < 1) {
        x[1] += 0.08 * wave;
        x[2] -= 0.06 * wave;
      }
    };
  } else {
    // Graded along x, a parallelogram across: every hexahedron is a parallelepiped.
    m.distort = [](double* x) {
      const double y = x[1], z = x[2];
      x[0] += 0.15 * std::sin(M_PI * x[0] / L);
      x[1] = y + 0.4 * z;
      x[2] = z + 0.2 * y;
    };
  }
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  std::vector<double> load = end_face_loads();
  double total = 0.0;
  for (int n = 0; n < point_num; n++)
    if (load[n] != 0.0) {
      quarzel_test::add_point_force(0, load[n], &node_xyz[3 * n]);
      total += load[n];
    }
  ASSERT_GT(total, 0.0);
  ana_type = AnalysisType::linear_static;
  testing::internal::CaptureStdout();
  const bool ok = run_static_eigen();
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << log;
  const double tol = 1e-8 * t;
  for (int n = 0; n < point_num; n++) {
    const double x = node_xyz[3 * n];
    if (x == 0.0) continue;
    ASSERT_NEAR(result(2, n, 0), t, tol) << "node " << n;
    ASSERT_NEAR(result(1, n, 0), t, tol) << "node " << n;
    for (int s : {1, 2}) ASSERT_NEAR(result(2, n, s), 0.0, tol);
    for (int s = 0; s < 3; s++) ASSERT_NEAR(result(3, n, s), 0.0, tol);
    ASSERT_NEAR(result(4, n, 0), t / E, tol / E);
    ASSERT_NEAR(result(0, n, 0), t * x / E, tol * L / E);
    ASSERT_NEAR(result(0, n, 1), 0.0, tol * L / E);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Elements, StaticPatch,
    testing::Values(PatchCase{"hexa8_skewed", 0, false}, PatchCase{"hexa8_distorted", 0, true},
                    PatchCase{"tetra4_distorted", 1, true}, PatchCase{"tetra10_distorted", 2, true},
                    PatchCase{"tetra10_skewed", 2, false}),
    [](const testing::TestParamInfo<PatchCase>& test) { return std::string(test.param.name); });

}  // namespace
