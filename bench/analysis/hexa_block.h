// A steel block of nx x ny x nz hexahedra of 10 mm, base held, plasticity on, a rigid plane
// wall pressing its top down at 20 m/s: the model of the explicit benchmarks, put straight into
// the model store.
#pragma once

#include <cstring>

#include "analysis/analysis_state.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel_bench {

struct HexaBlock {
  int nx = 100, ny = 50, nz = 20;
};

constexpr double kCell = 0.01;

inline int node_id(const HexaBlock& b, int i, int j, int k) {
  return i + (b.nx + 1) * (j + (b.ny + 1) * k) + 1;
}

inline void install_block(const HexaBlock& b) {
  using namespace quarzel;
  static const int natural[8][3] = {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1},
                                    {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  node_xyz.clear();
  ele_node.clear();
  for (int k = 0; k <= b.nz; k++)
    for (int j = 0; j <= b.ny; j++)
      for (int i = 0; i <= b.nx; i++)
        for (double x : {i * kCell, j * kCell, k * kCell}) node_xyz.push_back(x);
  for (int k = 0; k < b.nz; k++)
    for (int j = 0; j < b.ny; j++)
      for (int i = 0; i < b.nx; i++)
        for (const auto& r : natural) ele_node.push_back(node_id(b, i + r[0], j + r[1], k + r[2]));
  element_type = ElementType::hexa8;
  point_num = static_cast<int>(node_xyz.size() / 3);
  element_num = b.nx * b.ny * b.nz;
  fn = 3 * point_num;
  p_ele_part_id.assign(element_num, 0);
  part.assign(1, PartInfo{});
  part_num = 1;
  part_ele_end.assign(1, element_num);
  material.assign(1, Material{});
  material[0].E = 2.06e11;
  material[0].nyu = 0.3;
  material[0].p = 7800;
  material[0].G = 7.923e10;
  material[0].Sy = 2.35e8;
  material_num = 1;
  BoundaryCondition base{};
  base.axis = SupportAxis::xy;
  bc.assign(1, base);
  bc_num = 1;
  force_num = 0;
  rigid_element_num = 0;
}

inline void install_run(const HexaBlock& b) {
  using namespace quarzel;
  d_time = 1e-7;
  end_time = 1e-5;  // 101 steps, one frame: the history file is not written
  output_frequency = 1000000;
  plastic_analysis = 1;
  gravity_axis = -1;
  RigidWall w{};
  w.wall_type = 1;
  w.axis = 2;
  w.side = -1;
  const double p[4] = {2e-3, 0.3, 0.1, 1e8};
  std::memcpy(w.param, p, sizeof p);
  const double region[6] = {-1, 2, -1, 2, b.nz * kCell, 1};
  std::memcpy(w.region, region, sizeof region);
  std::strcpy(w.motion_expr[0], "0");
  std::strcpy(w.motion_expr[1], "0");
  std::strcpy(w.motion_expr[2], "-20*time");
  rigid_wall.assign(1, w);
  rigid_wall_num = 1;
  ana_type = AnalysisType::explicit_dynamics;
  ti_current = 1;
}

}  // namespace quarzel_bench
