// The state of the updated-geometry analyses (nonlinear static and explicit dynamics): current
// node coordinates and the stress and strain summed from their increments, at the integration
// points and at the nodes. Stress and strain components x, y, z, xy, yz, zx (engineering shear).
#pragma once

#include <vector>

namespace quarzel {

// Integration points per element of the updated-geometry kernels: 8 (hexahedron, 2 x 2 x 2),
// 1 (4-node tetrahedron), 4 (10-node tetrahedron).
int integration_points_per_element(int type);

// Stress and strain fields: index ((element * points) + point) * 6 + component at the
// integration points, node * 6 + component at the nodes.
struct StressFields {
  std::vector<double> gp_stress, gp_strain;
  std::vector<double> node_sig, node_eps;
  // Sized for the loaded model (element_num, point_num, element_type) and zero-filled.
  void reset();
  // this += increment, entry by entry.
  void add(const StressFields& increment);
};

// Current coordinates, 3 per node; node_cur - node_xyz is the displacement. Kept after a run
// for the view.
extern std::vector<double> node_cur;
// The summed stress and strain of the running (or last) analysis.
extern StressFields analysis_fields;

// node_cur = node_xyz and analysis_fields zeroed, for the loaded model.
void reset_analysis_state();

}  // namespace quarzel
