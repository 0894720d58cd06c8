// Rigid-element records and loose node sets installed into the model store for the rigid tests.
#pragma once

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "model/model_store.h"

namespace quarzel_test {

inline quarzel::RigidElement rigid_box(std::array<double, 3> point, std::array<double, 6> box) {
  quarzel::RigidElement e{};
  std::strcpy(e.name, "box");
  std::strcpy(e.region_name, "area");
  for (int k = 0; k < 3; k++) e.point[k] = point[k];
  for (int k = 0; k < 6; k++) e.region[k] = box[k];
  return e;
}

// A cylindrical shell about `axis` ("x", "y", "z") through point: radii r_in .. r_out and axial
// offsets s_lo .. s_hi from the point.
inline quarzel::RigidElement rigid_shell(const char* axis, std::array<double, 3> point, double r_in,
                                         double r_out, double s_lo, double s_hi) {
  quarzel::RigidElement e{};
  std::strcpy(e.name, "shell");
  std::strcpy(e.region_name, "round");
  e.round = 1;
  std::strcpy(e.region_expr[0], axis);
  for (int k = 0; k < 3; k++) e.point[k] = point[k];
  const double r[6] = {0.0, r_in, r_out, s_lo, s_hi, 0.0};
  for (int k = 0; k < 6; k++) e.region[k] = r[k];
  return e;
}

inline void install_rigid_elements(const std::vector<quarzel::RigidElement>& elements) {
  quarzel::rigid_element = elements;
  quarzel::rigid_element_num = static_cast<int>(elements.size());
  for (int e = 0; e < quarzel::rigid_element_num; e++) quarzel::rigid_element[e].id = e;
}

// Nodes at the given points only (no elements), every DOF free; returns the free list.
inline std::vector<int> install_points(const std::vector<std::array<double, 3>>& points) {
  quarzel::node_xyz.clear();
  for (const auto& p : points) quarzel::node_xyz.insert(quarzel::node_xyz.end(), p.begin(), p.end());
  quarzel::point_num = static_cast<int>(points.size());
  quarzel::fn = quarzel::fn_free = 3 * quarzel::point_num;
  std::vector<int> free_list(quarzel::fn);
  std::iota(free_list.begin(), free_list.end(), 0);
  return free_list;
}

}  // namespace quarzel_test
