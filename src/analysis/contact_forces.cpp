#include "analysis/contact_forces.h"

#include <algorithm>
#include <cmath>

#include "model/loop_threads.h"

namespace quarzel {

namespace {

// f = k|d| n - 2 zeta sqrt(m k_d) (dv . n) n - mu k|d| (dv / |dv|) with its normal part removed,
// dv = velocity of the node - velocity of the triangle at the node's projection.
void contact_force(const ContactParams& c, double depth, const double* n, const double* dv,
                   double m_mean, double k_diag, double* f) {
  const double dvn = dv[0] * n[0] + dv[1] * n[1] + dv[2] * n[2];
  const double damping = -2.0 * c.zeta * std::sqrt(m_mean * k_diag) * dvn;
  const double normal = c.k * std::fabs(depth);
  const double vt[3] = {dv[0] - dvn * n[0], dv[1] - dvn * n[1], dv[2] - dvn * n[2]};
  const double slip = std::sqrt(vt[0] * vt[0] + vt[1] * vt[1] + vt[2] * vt[2]);
  double fr[3] = {0.0, 0.0, 0.0};
  if (slip > 0.0)
    for (int k = 0; k < 3; k++) fr[k] = -c.mu * normal * vt[k] / slip;
  for (int k = 0; k < 3; k++) f[k] = fr[k] + damping * n[k] + normal * n[k];
}

}  // namespace

void contact_forces(const ContactSurface& s, const double* x, const double* v, const double* mass,
                    const double* kdiag, double* force, ContactWork& work) {
  triangle_geometry(s, x, work.geometry);
  build_contact_grid(work.geometry, work.grid);
  const int nodes = s.node_count();
  work.hit.assign(nodes, -1);
  work.node_force.assign(3 * static_cast<size_t>(nodes), 0.0);
  work.weight.assign(3 * static_cast<size_t>(nodes), 0.0);
  parallel_items(nodes, kContactGrain, [&](long long i) {
    ContactPoint at;
    const int t = first_touched_triangle(s, work.geometry, work.grid, i, x, at);
    if (t < 0) return;
    work.hit[i] = t;
    double* weight = &work.weight[3 * static_cast<size_t>(i)];
    weight[0] = 1.0 - at.u - at.w;  // vertices a, b, c
    weight[1] = at.w;
    weight[2] = at.u;
    const size_t p = 3 * static_cast<size_t>(s.node[i] - 1);
    double dv[3] = {v[p], v[p + 1], v[p + 2]};
    for (int c = 0; c < 3; c++) {
      const size_t q = 3 * static_cast<size_t>(s.tri_node[3 * static_cast<size_t>(t) + c]);
      for (int k = 0; k < 3; k++) dv[k] -= weight[c] * v[q + k];
    }
    const double m_mean = (mass[p] + mass[p + 1] + mass[p + 2]) / 3.0;
    contact_force(s.param, at.depth, &work.geometry.normal[3 * static_cast<size_t>(t)], dv, m_mean,
                  kdiag[p], &work.node_force[3 * static_cast<size_t>(i)]);
  });
  // One contact moves four nodes, and a vertex is shared by many contacts: the sums are made
  // here, in contact-node order, so that they are those of a serial loop.
  for (int i = 0; i < nodes; i++) {
    const int t = work.hit[i];
    if (t < 0) continue;
    const double* f = &work.node_force[3 * static_cast<size_t>(i)];
    const double* weight = &work.weight[3 * static_cast<size_t>(i)];
    const size_t p = 3 * static_cast<size_t>(s.node[i] - 1);
    for (int k = 0; k < 3; k++) force[p + k] += f[k];
    for (int c = 0; c < 3; c++) {
      const size_t q = 3 * static_cast<size_t>(s.tri_node[3 * static_cast<size_t>(t) + c]);
      for (int k = 0; k < 3; k++) force[q + k] -= weight[c] * f[k];
    }
  }
}

}  // namespace quarzel
