// Block models built directly in the model store for the static analysis tests: a structured
// grid of hexahedra, or of tetrahedra (six per grid cell, 4 or 10 nodes), with supports and loads.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel_test {

struct BlockModel {
  int nx = 1, ny = 1, nz = 1;
  double Lx = 1, Ly = 1, Lz = 1;
  int element_type = 0;
  double E = 2.1e11, nu = 0.3, rho = 7850;
  std::function<void(double*)> distort;  // moves a grid point (midside nodes follow their corners)
};

// Settings of a run that keeps the factor whole and never runs short of disk.
inline void static_settings(double memory_mb = 1e6, const char* ordering = "LALL") {
  quarzel::MEMORY_SIZE = memory_mb;
  quarzel::DIV_MEMORY_SIZE = 1;
  quarzel::FREE_HD_SIZE = 1e9;
  std::strcpy(quarzel::ORDERING_TYPE, ordering);
}

// The bundled elastica cantilever loaded for a nonlinear run to E/F below 1e-3, continuing
// after a step that does not converge, with the start-up's incompatible-mode hexahedra (whatever
// an earlier test chose).
inline bool load_bundled_elastica() {
  reset_store();
  std::strcpy(quarzel::model_file_name, source_path("data/elastica_cantilever.txt").c_str());
  static_settings(1e6, "LMAX");
  quarzel::NL_CONV = 1e-3;
  quarzel::NL_STATIC = 1;
  quarzel::NL_HEXA8 = 1;
  if (!quarzel::load_model()) return false;
  quarzel::ana_type = quarzel::AnalysisType::nonlinear_static;
  return true;
}

namespace detail {

inline void add_node(const double* x) {
  for (int a = 0; a < 3; a++) quarzel::node_xyz.push_back(x[a]);
  quarzel::point_num++;
}

// Tetrahedron volume sign of corners p0..p3.
inline double signed_volume(const double* p0, const double* p1, const double* p2,
                            const double* p3) {
  double a[3], b[3], c[3];
  for (int k = 0; k < 3; k++) {
    a[k] = p1[k] - p0[k];
    b[k] = p2[k] - p0[k];
    c[k] = p3[k] - p0[k];
  }
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

}  // namespace detail

// An empty model: no node, element, support, load or rigid record.
inline void clear_model() {
  reset_store();
  quarzel::point_num = 0;
  quarzel::node_xyz.clear();
}

inline void make_block_model(const BlockModel& m) {
  using namespace quarzel;
  clear_model();
  element_type = static_cast<ElementType>(m.element_type);
  const int px = m.nx + 1, py = m.ny + 1, pz = m.nz + 1;
  auto grid = [&](int i, int j, int k) { return (k * py + j) * px + i; };
  for (int k = 0; k < pz; k++)
    for (int j = 0; j < py; j++)
      for (int i = 0; i < px; i++) {
        double x[3] = {m.Lx * i / m.nx, m.Ly * j / m.ny, m.Lz * k / m.nz};
        if (m.distort) m.distort(x);
        detail::add_node(x);
      }
  std::map<std::pair<int, int>, int> midside;
  auto mid = [&](int a, int b) {
    auto key = std::minmax(a, b);
    auto it = midside.find(key);
    if (it != midside.end()) return it->second;
    double x[3];
    for (int c = 0; c < 3; c++) x[c] = 0.5 * (node_xyz[3 * a + c] + node_xyz[3 * b + c]);
    detail::add_node(x);
    return midside[key] = point_num - 1;
  };
  for (int k = 0; k < m.nz; k++)
    for (int j = 0; j < m.ny; j++)
      for (int i = 0; i < m.nx; i++) {
        auto v = [&](int di, int dj, int dk) { return grid(i + di, j + dj, k + dk); };
        if (m.element_type == 0) {
          const int corner[8][3] = {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1},
                                    {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
          for (auto& c : corner) ele_node.push_back(v(c[0], c[1], c[2]) + 1);
          element_num++;
          continue;
        }
        // Six tetrahedra around the cell diagonal, one per ordering of the three axes.
        const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (auto& p : perms) {
          int step[3] = {0, 0, 0};
          std::array<int, 4> t;
          t[0] = v(0, 0, 0);
          for (int s = 0; s < 3; s++) {
            step[p[s]] = 1;
            t[s + 1] = v(step[0], step[1], step[2]);
          }
          if (detail::signed_volume(&node_xyz[3 * t[0]], &node_xyz[3 * t[1]], &node_xyz[3 * t[2]],
                                    &node_xyz[3 * t[3]]) < 0)
            std::swap(t[1], t[2]);
          for (int n : t) ele_node.push_back(n + 1);
          if (m.element_type == 2) {
            // Edges 0-1, 1-2, 0-2, 0-3, 1-3, 2-3.
            const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
            for (auto& e : edges) ele_node.push_back(mid(t[e[0]], t[e[1]]) + 1);
          }
          element_num++;
        }
      }
  fn = 3 * point_num;
  p_ele_part_id.assign(element_num, 0);
  material.assign(1, Material{});
  material[0].E = m.E;
  material[0].nyu = m.nu;
  material[0].p = m.rho;
  material_num = 1;
  part.assign(1, PartInfo{});
  part[0].material_id = 0;
  part_num = 1;
  part_ele_end.assign(1, element_num);
  part_origin.assign(3, 0.0);
  part_euler.assign(3, 0.0);
  for (int a = 0; a < 3; a++) {
    size_info[a] = 1e300;
    size_info[a + 3] = -1e300;
  }
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++) {
      size_info[a] = std::min(size_info[a], node_xyz[3 * n + a]);
      size_info[a + 3] = std::max(size_info[a + 3], node_xyz[3 * n + a]);
    }
  max_length = 0;
  for (int a = 0; a < 3; a++) {
    model_extent[a] = size_info[a + 3] - size_info[a];
    max_length = std::max(max_length, model_extent[a]);
  }
  node_n_dir.assign(3 * point_num, 0.0);
  // The store of a freshly loaded model: one empty result set.
  mode_num = 1;
  mode_vec.assign(fn, 0.0);
  n_freq.assign(1, 0.0);
  mode_order.assign(1, 0);
  std::strcpy(model_file_name, "block_model.txt");
}

// A steel block 1 x 0.6 x 0.4 m of 4 x 3 x 2 elements without supports (six rigid-body modes).
inline void make_free_block(int element_type = 0) {
  BlockModel m;
  m.element_type = element_type;
  m.nx = 4;
  m.ny = 3;
  m.nz = 2;
  m.Lx = 1.0;
  m.Ly = 0.6;
  m.Lz = 0.4;
  make_block_model(m);
}

// Support of every node on the plane x_axis = value (all three translations).
inline void add_plane_support(int axis, double value) {
  quarzel::BoundaryCondition r{};
  r.kind = quarzel::SupportKind::whole_plane;
  r.axis = static_cast<quarzel::SupportAxis>(axis);
  r.value[2 * axis] = r.value[2 * axis + 1] = value;
  quarzel::bc.push_back(r);
  quarzel::bc_num = static_cast<int>(quarzel::bc.size());
}

inline void add_area_force(int dir, double value, const std::array<double, 6>& box) {
  quarzel::ApplyForce f{};
  f.type = quarzel::ForceType::area;
  f.dir = dir;
  f.value = value;
  std::copy(box.begin(), box.end(), f.area);
  quarzel::force.push_back(f);
  quarzel::force_num = static_cast<int>(quarzel::force.size());
}

inline void add_point_force(int dir, double value, const double* x) {
  quarzel::ApplyForce f{};
  f.type = quarzel::ForceType::node;
  f.dir = dir;
  f.value = value;
  std::copy(x, x + 3, f.point);
  quarzel::force.push_back(f);
  quarzel::force_num = static_cast<int>(quarzel::force.size());
}

// Result slot of node n in block b of the static layout.
inline double result(int block, int n, int slot) {
  return quarzel::mode_vec[static_cast<size_t>(block) * quarzel::fn_free + 3 * n + slot];
}

}  // namespace quarzel_test
