// Independent geometry checks for hexahedron meshes: Jacobians, volumes and face sharing.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace quarzel_test {

// Jacobian determinants of the trilinear hexahedron at the 2x2x2 Gauss points. Local node k
// sits at reference corner kCorner[k]: the unit block element has its local nodes at (0,0,1),
// (0,0,0), (0,1,0), (0,1,1), (1,0,1), (1,0,0), (1,1,0), (1,1,1), and a positive determinant
// means the element is not turned inside out.
inline std::array<double, 8> gauss_jacobians(const std::array<std::array<double, 3>, 8>& x) {
  static const int kCorner[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},
                                    {1, -1, 1},  {1, -1, -1},  {1, 1, -1},  {1, 1, 1}};
  const double g = 1.0 / std::sqrt(3.0);
  std::array<double, 8> det{};
  int gp = 0;
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      for (int c = 0; c < 2; ++c) {
        const double xi = a ? g : -g, eta = b ? g : -g, zeta = c ? g : -g;
        double J[3][3] = {};
        for (int k = 0; k < 8; ++k) {
          const double sx = kCorner[k][0], sy = kCorner[k][1], sz = kCorner[k][2];
          const double d[3] = {sx * (1 + sy * eta) * (1 + sz * zeta) / 8,
                               sy * (1 + sx * xi) * (1 + sz * zeta) / 8,
                               sz * (1 + sx * xi) * (1 + sy * eta) / 8};
          for (int r = 0; r < 3; ++r) {
            for (int s = 0; s < 3; ++s) J[r][s] += d[r] * x[k][s];
          }
        }
        det[gp++] = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                    J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                    J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
      }
    }
  }
  return det;
}

// Corner coordinates of element e of a mesh given as node list (3 per node) and 1-based
// connectivity (8 per element).
inline std::array<std::array<double, 3>, 8> element_corners(const std::vector<double>& xyz,
                                                            const std::vector<int>& ele, int e) {
  std::array<std::array<double, 3>, 8> x{};
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 3; ++c) x[k][c] = xyz[3 * (ele[8 * e + k] - 1) + c];
  }
  return x;
}

// Occurrences of each element face, keyed by its sorted node numbers.
inline std::map<std::array<int, 4>, int> face_counts(const std::vector<int>& ele, int nelem,
                                                     const int (&faces)[6][4]) {
  std::map<std::array<int, 4>, int> count;
  for (int e = 0; e < nelem; ++e) {
    for (const auto& f : faces) {
      std::array<int, 4> key = {ele[8 * e + f[0]], ele[8 * e + f[1]], ele[8 * e + f[2]],
                                ele[8 * e + f[3]]};
      std::sort(key.begin(), key.end());
      ++count[key];
    }
  }
  return count;
}

}  // namespace quarzel_test
