#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "model/model_store.h"
#include "model/node_directions.h"

namespace quarzel {
namespace {

// An nx x ny x nz grid of unit hexahedra with integer node coordinates, so that the face
// normals of neighbouring elements cancel exactly.
void make_hex_grid(int nx, int ny, int nz) {
  element_type = ElementType::hexa8;
  point_num = (nx + 1) * (ny + 1) * (nz + 1);
  element_num = nx * ny * nz;
  node_xyz.clear();
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        node_xyz.insert(node_xyz.end(), {double(i), double(j), double(k)});
  auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  ele_node.clear();
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        ele_node.insert(ele_node.end(), {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k),
                                         id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                                         id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
}

double box_side(double x, double hi) {
  return x == 0 ? -1.0 : (x == hi ? 1.0 : 0.0);
}

TEST(NodeDirections, OneHexahedronGivesCornerSignPatterns) {
  make_hex_grid(1, 1, 1);
  fem_node_n_dir();
  ASSERT_EQ(node_n_dir.size(), 24u);
  for (int n = 0; n < 8; ++n) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(node_n_dir[3 * n + c], node_xyz[3 * n + c] == 0 ? -1.0 : 1.0) << n << "," << c;
    }
  }
}

// On a box every surface node points out of the faces of the box it lies on, interior
// directions cancel: the expected pattern is the side of the box per coordinate.
TEST(NodeDirections, BoxGridPointsOutOfItsFaces) {
  const std::array<std::array<int, 3>, 4> grids = {{{2, 1, 1}, {1, 3, 1}, {3, 2, 4}, {1, 1, 5}}};
  for (const auto& g : grids) {
    make_hex_grid(g[0], g[1], g[2]);
    fem_node_n_dir();
    for (int n = 0; n < point_num; ++n) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(node_n_dir[3 * n + c], box_side(node_xyz[3 * n + c], g[c]))
            << "grid " << g[0] << "x" << g[1] << "x" << g[2] << " node " << n << " comp " << c;
      }
    }
  }
}

// On a closed surface the face normals sum to zero, so the normals around a corner of a
// tetrahedron sum to minus the normal of the opposite face.
TEST(NodeDirections, FourNodeTetrahedronCornersOpposeTheirFaces) {
  element_type = ElementType::tetra4;
  point_num = 4;
  element_num = 1;
  node_xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  ele_node = {1, 2, 3, 4};
  fem_node_n_dir();
  const std::vector<double> expected = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(node_n_dir, expected);
}

TEST(NodeDirections, TenNodeTetrahedraLeaveDirectionsZero) {
  element_type = ElementType::tetra10;
  point_num = 10;
  element_num = 1;
  node_xyz = {0,  0,  0, 1, 0,  0, 0, 1, 0,  0,  0, 1,  .5, 0,  0,
              .5, .5, 0, 0, .5, 0, 0, 0, .5, .5, 0, .5, 0,  .5, .5};
  ele_node = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  node_n_dir.assign(3, 7.0);
  fem_node_n_dir();
  EXPECT_EQ(node_n_dir, std::vector<double>(30, 0.0));
}

ApplyForce node_force(double x, double y, double z) {
  ApplyForce f{};
  f.type = ForceType::node;
  f.point[0] = x;
  f.point[1] = y;
  f.point[2] = z;
  f.node = -1;
  return f;
}

ApplyForce area_force(std::array<double, 6> box) {
  ApplyForce f{};
  f.type = ForceType::area;
  for (int k = 0; k < 6; ++k) f.area[k] = box[k];
  f.node = -1;
  return f;
}

TEST(ForcePoint, FindsTheFirstQualifyingNodeOrNodeZero) {
  make_hex_grid(2, 2, 2);  // node n at (n % 3, (n / 3) % 3, n / 9)
  struct Case {
    const char* what;
    ApplyForce f;
    int node;
  };
  const std::vector<Case> cases = {
      {"exact point", node_force(1, 2, 1), 1 + 3 * 2 + 9},
      {"within 1e-7", node_force(2 + 0.9e-7, 0, 2 - 0.9e-7), 2 + 18},
      {"2e-7 away", node_force(1 + 2e-7, 1, 1), 0},
      {"box on the top face", area_force({0, 2, 0, 2, 2, 2}), 18},
      {"box just inside the tolerance", area_force({2 + 0.5e-7, 3, 1, 3, 0, 3}), 5},
      {"box with no node", area_force({0.2, 0.8, 0.2, 0.8, 0, 2}), 0},
      {"inverted box", area_force({2, 0, 0, 2, 0, 2}), 0},
  };
  force.clear();
  for (const auto& c : cases) force.push_back(c.f);
  force_num = static_cast<int>(force.size());
  force_point();
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(force[i].node, cases[i].node) << cases[i].what;
}

// The sorted index taken for many forces on a large model must give the plain scan's answer,
// including for coincident nodes, where the lowest node number wins.
TEST(ForcePoint, IndexedLookupAgreesWithAPlainScan) {
  make_hex_grid(20, 15, 10);
  const int base_nodes = point_num;
  for (int n = 0; n < 200; ++n) {  // duplicates of earlier nodes appended at the end
    for (int c = 0; c < 3; ++c) node_xyz.push_back(node_xyz[3 * (n * 7) + c]);
  }
  point_num = base_nodes + 200;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 21);
  force.clear();
  for (int i = 0; i < 300; ++i) {
    if (i % 2 == 0) {
      const int n = static_cast<int>(rng() % point_num);
      const double wiggle = (i % 4 == 0) ? 0.5e-7 : 3e-7;
      force.push_back(
          node_force(node_xyz[3 * n] + wiggle, node_xyz[3 * n + 1], node_xyz[3 * n + 2]));
    } else {
      const double a = u(rng), b = u(rng), c = u(rng);
      force.push_back(area_force({a, a + 2.5, c - 3, c, b, b + 1}));
    }
  }
  force_num = static_cast<int>(force.size());
  force_point();
  for (int i = 0; i < force_num; ++i) {
    int expected = 0;
    for (int n = 0; n < point_num; ++n) {
      const double* x = &node_xyz[3 * n];
      const ApplyForce& f = force[i];
      bool hit = true;
      for (int c = 0; c < 3; ++c) {
        hit = hit && (f.type == ForceType::node
                          ? std::abs(x[c] - f.point[c]) < 1e-7
                          : (x[c] - f.area[2 * c] > -1e-7 && x[c] - f.area[2 * c + 1] < 1e-7));
      }
      if (hit) {
        expected = n;
        break;
      }
    }
    ASSERT_EQ(force[i].node, expected) << "force " << i;
  }
}

}  // namespace
}  // namespace quarzel
