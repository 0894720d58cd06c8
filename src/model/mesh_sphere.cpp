#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/euler_rotate.h"
#include "model/mesh_primitive.h"
#include "model/node_join.h"

namespace quarzel {

namespace {

// Node (i, j, k) of the octant x, y, z >= 0 on shell m = max(i, j, k), at radius scale
// w = m / dr: a blend of the cube of half side w R and the sphere of radius w R whose
// directions step by (pi/4) / dr along the shell, with the sphere's weight sqrt(w). That weight
// keeps the outer shell from thinning along the cube diagonals (a weight of w would make its
// elements there about four times thinner than elsewhere). The map treats x, y and z alike, so
// the rotated copies of the octant meet node for node on the coordinate planes.
void octant_node(double R, int dr, int i, int j, int k, double xyz[3]) {
  const int m = std::max({i, j, k});
  if (m == 0) {
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    return;
  }
  const int ijk[3] = {i, j, k};
  double dir[3], norm = 0.0;
  for (int c = 0; c < 3; ++c) {
    dir[c] = std::tan(static_cast<double>(ijk[c]) / m * kQuarterPi);
    norm += dir[c] * dir[c];
  }
  norm = std::sqrt(norm);
  const double w = static_cast<double>(m) / dr;
  const double b = std::sqrt(w);
  for (int c = 0; c < 3; ++c) xyz[c] = R * w * ((1.0 - b) * ijk[c] / m + b * dir[c] / norm);
}

// The octant as a (dr + 1)^3 grid, numbered and ordered like a block.
void octant_mesh(double R, int dr, PartMesh& octant) {
  clear_part_mesh(octant);
  for (int k = 0; k <= dr; ++k) {
    for (int j = 0; j <= dr; ++j) {
      for (int i = 0; i <= dr; ++i) {
        double p[3];
        octant_node(R, dr, i, j, k, p);
        add_local_node(octant, p[0], p[1], p[2]);
      }
    }
  }
  const int sx = 1, sy = dr + 1, sz = (dr + 1) * (dr + 1);
  for (int k = 0; k < dr; ++k) {
    for (int j = 0; j < dr; ++j) {
      for (int i = 0; i < dr; ++i) {
        const int n = 1 + i * sx + j * sy + k * sz;
        const int hexa[8] = {n + sz,      n,      n + sy,      n + sy + sz,
                             n + sx + sz, n + sx, n + sx + sy, n + sx + sy + sz};
        add_local_element(octant, hexa);
      }
    }
  }
}

}  // namespace

void mesh_sphere(const double size[6], const int div[6], PartMesh& mesh) {
  clear_part_mesh(mesh);
  const double R = size[0];
  const int dr = div[0];
  std::printf("SPHERE:");
  std::printf("dr=%d\n", dr);
  std::printf("R=%e\n", R);
  if (dr < 1) return;
  if (!(R > 0.0)) {
    std::printf("SPHERE: the radius R=%e must be positive; the part gets no elements\n", R);
    return;
  }
  const long long side = 2LL * dr + 1;
  const double per_side = dr + 1.0;
  if (!mesh_counts_fit(8.0 * per_side * per_side * per_side, 8.0 * dr * dr * dr, "SPHERE")) return;
  PartMesh octant;
  octant_mesh(R, dr, octant);
  // Octants: turns about z of the upper one, and of the upper one turned over about x.
  NodeIndex index;
  clear_node_index(index, 1e-8 * R);
  mesh.node_xyz.reserve(3 * side * side * side);
  std::vector<double> turned(octant.node_xyz.size());
  std::vector<NodeMatch> pairs;
  std::vector<int> number;
  for (int octant_id = 0; octant_id < 8; ++octant_id) {
    const double angles[3] = {(octant_id % 4) * kMeshPi / 2, octant_id < 4 ? 0.0 : kMeshPi, 0.0};
    for (int n = 0; n < octant.Nnode1; ++n) {
      std::copy_n(&octant.node_xyz[3 * n], 3, &turned[3 * n]);
      euler_rotate(angles, &turned[3 * n]);
    }
    find_node_matches(index, mesh.node_xyz.data(), turned.data(), octant.Nnode1, pairs);
    const int first_new = mesh.Nnode1;
    renumber_local_nodes(pairs, octant.Nnode1, first_new, number);
    for (int n = 0; n < octant.Nnode1; ++n) {
      if (number[n] > first_new) {
        const int added = add_local_node(mesh, turned[3 * n], turned[3 * n + 1], turned[3 * n + 2]);
        insert_node(index, added, &turned[3 * n]);
      }
    }
    for (int e = 0; e < octant.Nelem1; ++e) {
      int hexa[8];
      for (int c = 0; c < 8; ++c) hexa[c] = number[octant.ele_node[8 * e + c] - 1];
      add_local_element(mesh, hexa);
    }
  }
}

}  // namespace quarzel
