// The stress and strain of the updated-geometry analyses (nonlinear static and explicit
// dynamics), summed from their increments, at the integration points and at the nodes.
// Components x, y, z, xy, yz, zx (engineering shear).
#pragma once

#include <vector>

namespace quarzel {

// Index ((element * points) + point) * 6 + component at the integration points,
// node * 6 + component at the nodes.
struct StressFields {
  std::vector<double> gp_stress, gp_strain;
  std::vector<double> node_sig, node_eps;
  // Sized for the loaded model (element_num, point_num, element_type) and zero-filled.
  void reset();
  // this += increment, entry by entry.
  void add(const StressFields& increment);
};

}  // namespace quarzel
