#include "analysis/node_plastic_strain.h"

#include <cstddef>

#include "analysis/nonlinear_kernels.h"
#include "model/loop_threads.h"

namespace quarzel {

namespace {

// 10-node tetrahedron edge nodes 4..9 between these two corners.
constexpr int kTetEdge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};

// What element slot e * npe + a gives its node.
double slot_value(const ElementTopology& topo, const double* gp, int slot) {
  const std::size_t e = slot / topo.npe;
  const int a = slot % topo.npe;
  const double* point = gp + e * topo.npt;
  if (topo.npt == 1) return point[0];  // a one-point element: its centre's value everywhere
  if (topo.npe == 8) return point[hexa8_node_point[a]];
  if (topo.npe == 10)
    return a < 4 ? point[a] : 0.5 * (point[kTetEdge[a - 4][0]] + point[kTetEdge[a - 4][1]]);
  return point[0];
}

}  // namespace

void nodal_plastic_strain(const ElementTopology& topo, const double* gp, double* node_value) {
  parallel_items(topo.point_num, kNodeGrain, [&](long long n) {
    const int first = topo.node_first[n], last = topo.node_first[n + 1];
    double sum = 0.0;
    for (int s = first; s < last; s++) sum += slot_value(topo, gp, topo.node_slot[s]);
    node_value[n] = last > first ? sum / (last - first) : 0.0;
  });
}

}  // namespace quarzel
