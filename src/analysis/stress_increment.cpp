#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/nonlinear_kernels.h"
#include "fem/element_coordinates.h"
#include "fem/small_dense.h"
#include "model/element_traits.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// Rotation of the increment at a point, Q = (I - W/2)^-1 (I + W/2) with the spin
// W = (H - H^T)/2 of the displacement gradient H = d du / dx: measured on the geometry halfway
// through the increment, Q is the rotation itself when the increment is a rigid rotation.
void increment_rotation(const double (*g)[3], int nodes, const double* u, double Q[3][3]) {
  double H[3][3] = {};
  for (int i = 0; i < nodes; i++)
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) H[a][b] += u[3 * i + a] * g[i][b];
  double A[3][3], B[3][3], Ainv[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      const double half_spin = 0.25 * (H[a][b] - H[b][a]);
      A[a][b] = (a == b ? 1.0 : 0.0) - half_spin;
      B[a][b] = (a == b ? 1.0 : 0.0) + half_spin;
    }
  invert3(A, Ainv);
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      Q[a][b] = 0.0;
      for (int k = 0; k < 3; k++) Q[a][b] += Ainv[a][k] * B[k][b];
    }
}

// inc += Q T Q^T - T for the symmetric tensor T of the six components old (x, y, z, xy, yz, zx;
// shear components are twice the tensor entries when engineering is set), so that the summed
// field turns with the material instead of keeping its global components.
void add_rotation(const double Q[3][3], const double* old, bool engineering, double* inc) {
  const double s = engineering ? 0.5 : 1.0;
  const double T[3][3] = {{old[0], s * old[3], s * old[5]},
                          {s * old[3], old[1], s * old[4]},
                          {s * old[5], s * old[4], old[2]}};
  double R[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      R[a][b] = 0.0;
      for (int k = 0; k < 3; k++)
        for (int l = 0; l < 3; l++) R[a][b] += Q[a][k] * T[k][l] * Q[b][l];
    }
  inc[0] += R[0][0] - T[0][0];
  inc[1] += R[1][1] - T[1][1];
  inc[2] += R[2][2] - T[2][2];
  inc[3] += (R[0][1] - T[0][1]) / s;
  inc[4] += (R[1][2] - T[1][2]) / s;
  inc[5] += (R[2][0] - T[2][0]) / s;
}

void add_rotations(const double Q[3][3], const double* old_sig, const double* old_eps, double* sig,
                   double* eps) {
  add_rotation(Q, old_sig, false, sig);
  add_rotation(Q, old_eps, true, eps);
}

// Per element: the strain and stress increments of its points into inc (layout of gp_stress)
// and, for every local node, 6 stress then 6 strain values into nodal (12 per node).
void element_stress_increment(int e, const double* du_full, const double* xyz,
                              const DmatTable& Dmat, const StressFields* current, StressFields& inc,
                              double* nodal) {
  const int n = element_traits(element_type).nodes;
  const int points = element_traits(element_type).integration_points;
  double* sig = &inc.gp_stress[static_cast<std::size_t>(e) * points * 6];
  double* eps = &inc.gp_strain[static_cast<std::size_t>(e) * points * 6];
  ElementGradients eg;
  if (!element_gradients(e, xyz, eg)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::fill(sig, sig + points * 6, nan);
    std::fill(eps, eps + points * 6, nan);
    std::fill(nodal, nodal + 12 * n, nan);
    return;
  }
  double D[6][6];
  material_D(Dmat, element_material(e), D);
  double u[30];
  const int* nodes = &ele_node[static_cast<std::size_t>(e) * n];
  for (int i = 0; i < n; i++)
    for (int a = 0; a < 3; a++)
      u[3 * i + a] = du_full[3 * static_cast<std::size_t>(nodes[i] - 1) + a];
  const std::size_t first = static_cast<std::size_t>(e) * points * 6;
  for (int p = 0; p < points; p++) {
    point_strain(eg.g[p], n, u, eps + 6 * p);
    blockwise_stress(D, eps + 6 * p, sig + 6 * p);
    if (current == nullptr) continue;
    double Q[3][3];
    increment_rotation(eg.g[p], n, u, Q);
    add_rotations(Q, &current->gp_stress[first + 6 * p], &current->gp_strain[first + 6 * p],
                  sig + 6 * p, eps + 6 * p);
  }
  if (element_type == ElementType::hexa8) {
    for (int i = 0; i < n; i++) {
      const int p = hexa8_node_point[i];
      std::copy(sig + 6 * p, sig + 6 * p + 6, nodal + 12 * i);
      std::copy(eps + 6 * p, eps + 6 * p + 6, nodal + 12 * i + 6);
    }
    return;
  }
  double X[10][3], g[10][10][3];
  element_coordinates(e, xyz, X);
  if (!tetra10_node_gradients(X, g)) {
    std::fill(nodal, nodal + 12 * n, std::numeric_limits<double>::quiet_NaN());
    return;
  }
  for (int i = 0; i < n; i++) {
    point_strain(g[i], n, u, nodal + 12 * i + 6);
    blockwise_stress(D, nodal + 12 * i + 6, nodal + 12 * i);
    if (current == nullptr) continue;
    // The node's summed value is the mean over its elements; each element turns it with its
    // own rotation at the node.
    double Q[3][3];
    increment_rotation(g[i], n, u, Q);
    const std::size_t node = 6 * static_cast<std::size_t>(nodes[i] - 1);
    add_rotations(Q, &current->node_sig[node], &current->node_eps[node], nodal + 12 * i,
                  nodal + 12 * i + 6);
  }
}

}  // namespace

void cal_stress(const double* du, const int* dof_map, const double* xyz, const DmatTable& Dmat,
                StressFields& increments, const StressFields* current) {
  if (element_type != ElementType::hexa8 && element_type != ElementType::tetra10) {
    increments.reset();
    return;
  }
  const int n = element_traits(element_type).nodes;
  // Every element writes all its point entries, so those arrays are only sized; the nodal
  // buffer is written whole by the element loop and needs no zeroing either.
  const std::size_t gp =
      static_cast<std::size_t>(element_num) * element_traits(element_type).integration_points * 6;
  increments.gp_stress.resize(gp);
  increments.gp_strain.resize(gp);
  increments.node_sig.assign(6 * static_cast<std::size_t>(point_num), 0.0);
  increments.node_eps.assign(6 * static_cast<std::size_t>(point_num), 0.0);
  std::vector<double> du_full(static_cast<std::size_t>(fn_free));
  parallel_items(fn_free, kValueGrain,
                 [&](long long p) { du_full[p] = dof_map[p] >= 0 ? du[dof_map[p]] : 0.0; });
  const std::unique_ptr<double[]> nodal(new double[static_cast<std::size_t>(element_num) * 12 * n]);
  parallel_items(element_num, kElementGrain, [&](long long e) {
    element_stress_increment(static_cast<int>(e), du_full.data(), xyz, Dmat, current, increments,
                             &nodal[static_cast<std::size_t>(e) * 12 * n]);
  });
  // Nodal sums in element order, then the mean over the elements that use each node. Each
  // range of nodes walks all elements, so every node gets its terms in element order whatever
  // the number of ranges and threads.
  std::vector<int> uses(point_num, 0);
  const int ranges = loop_threads(point_num, kNodeGrain);
  parallel_for(ranges, 1, ranges, [&](long long t) {
    const int lo = static_cast<int>(static_cast<long long>(point_num) * t / ranges);
    const int hi = static_cast<int>(static_cast<long long>(point_num) * (t + 1) / ranges);
    for (int e = 0; e < element_num; e++) {
      const int* nodes = &ele_node[static_cast<std::size_t>(e) * n];
      for (int i = 0; i < n; i++) {
        const int node = nodes[i] - 1;
        if (node < lo || node >= hi) continue;
        const double* v = &nodal[(static_cast<std::size_t>(e) * n + i) * 12];
        uses[node]++;
        for (int k = 0; k < 6; k++) {
          increments.node_sig[6 * static_cast<std::size_t>(node) + k] += v[k];
          increments.node_eps[6 * static_cast<std::size_t>(node) + k] += v[6 + k];
        }
      }
    }
    for (int node = lo; node < hi; node++)
      if (uses[node] > 0)
        for (int k = 0; k < 6; k++) {
          increments.node_sig[6 * static_cast<std::size_t>(node) + k] /= uses[node];
          increments.node_eps[6 * static_cast<std::size_t>(node) + k] /= uses[node];
        }
  });
}

}  // namespace quarzel
