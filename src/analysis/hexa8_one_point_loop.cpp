#include "analysis/hexa8_one_point_loop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/loop_threads.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// x (8 x 3) of element e on the coordinates xyz, and u (24) of the full-numbering field v.
void element_values(const ElementTopology& topo, int e, const double* xyz, const double* v,
                    double x[8][3], double* u) {
  const int* nodes = topo.ele_node + 8 * static_cast<std::size_t>(e);
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) {
      const std::size_t p = 3 * static_cast<std::size_t>(nodes[i] - 1) + a;
      x[i][a] = xyz[p];
      if (u) u[3 * i + a] = v[p];
    }
}

bool has_material(const ElementTopology& topo, const OnePointHexa& h, int e) {
  const int m = topo.material_of[e];
  return m >= 0 && m < static_cast<int>(h.material.size());
}

}  // namespace

bool set_up_one_point(OnePointHexa& h, const ElementTopology& topo, const PlasticMaterials& mats) {
  h = OnePointHexa();
  h.material.resize(mats.material_num);
  for (int m = 0; m < mats.material_num; m++) {
    Hexa8OnePointMaterial& mat = h.material[m];
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++) mat.D[i][j] = (*mats.Dmat)[i][j][m];
    mat.plastic = mats.plastic == 1;
    mat.Sy = mats.Sy[m];
    mat.H = mats.H[m];
    mat.G = mat.D[3][3];
    const double lambda = mat.D[0][1], mu = mat.D[3][3];
    mat.E = mu * (3 * lambda + 2 * mu) / (lambda + mu);
    mat.viscous = hourglass_viscous == 1;
    mat.kappa = hourglass_coefficient;
    // rho c = sqrt(rho (lambda + 2 mu)).
    mat.rho_c = std::sqrt(std::max(0.0, material[m].p * mat.D[0][0]));
  }
  const std::size_t n = topo.element_num;
  h.C.assign(n * kHourglassPacked, 0.0);
  h.Q.assign(n * 12, 0.0);
  h.q_elastic.assign(n * 12, 0.0);
  h.R.assign(n * 9, 0.0);
  h.stress_work.assign(n, 0.0);
  h.hourglass_work.assign(n, 0.0);
  int degenerate = -1;
#pragma omp parallel for schedule(static) num_threads(loop_threads(topo.element_num))
  for (int e = 0; e < topo.element_num; e++) {
    for (int k = 0; k < 3; k++) h.R[9 * static_cast<std::size_t>(e) + 4 * k] = 1.0;
    if (!has_material(topo, h, e)) continue;
    double X[8][3];
    element_values(topo, e, node_xyz.data(), nullptr, X, nullptr);
    if (hexa8_hourglass_stiffness(X, h.material[topo.material_of[e]].D,
                                  &h.C[kHourglassPacked * static_cast<std::size_t>(e)]))
      continue;
#pragma omp critical(one_point_degenerate)
    {
      if (degenerate < 0 || e < degenerate) degenerate = e;
    }
  }
  if (degenerate >= 0) {
    std::printf(
        "Error: %s: element %d is a degenerate hexahedron (zero volume or Jacobian); the "
        "one-point hexahedron has no hourglass stiffness for it\n",
        model_file_name, degenerate + 1);
    return false;
  }
  std::printf("Hexahedron: one point, hourglass %s %.3e\n",
              hourglass_viscous == 1 ? "viscous" : "stiffness", hourglass_coefficient);
  return true;
}

void update_stress_hex8_one_point(const ElementTopology& topo, const PlasticMaterials&,
                                  OnePointHexa& h, const double* du, const double* node_cur,
                                  double dt, const double* gp_stress, double* gp_mises_prev,
                                  double* gp_plastic_strain, StressIncrements out, double* forces) {
#pragma omp parallel for schedule(static) num_threads(loop_threads(topo.element_num))
  for (int e = 0; e < topo.element_num; e++) {
    const std::size_t ue = e;
    double* f = forces + 24 * ue;
    h.stress_work[e] = h.hourglass_work[e] = 0.0;
    if (!has_material(topo, h, e)) {
      std::fill(f, f + 24, 0.0);
      continue;
    }
    double x[8][3], u[24];
    element_values(topo, e, node_cur, du, x, u);
    const Hexa8OnePointState st{&h.Q[12 * ue], &h.q_elastic[12 * ue], &h.R[9 * ue],
                                gp_plastic_strain + ue, gp_mises_prev + ue};
    Hexa8OnePointWork work;
    hexa8_one_point_step(x, u, dt, h.material[topo.material_of[e]], &h.C[kHourglassPacked * ue],
                         gp_stress + 6 * ue, st, out.gp_stress + 6 * ue, out.gp_strain + 6 * ue, f,
                         work);
    h.stress_work[e] = work.stress;
    h.hourglass_work[e] = work.hourglass;
  }
  for (int e = 0; e < topo.element_num; e++) {
    h.internal_energy += h.stress_work[e];
    h.hourglass_energy += h.hourglass_work[e];
  }
}

void one_point_node_fields(const ElementTopology& topo, StressFields& f) {
#pragma omp parallel for schedule(static) num_threads(loop_threads(topo.point_num))
  for (int n = 0; n < topo.point_num; n++) {
    double sig[6] = {}, eps[6] = {};
    const int first = topo.node_first[n], last = topo.node_first[n + 1];
    for (int s = first; s < last; s++) {
      const std::size_t e = topo.node_slot[s] / 8;
      for (int k = 0; k < 6; k++) {
        sig[k] += f.gp_stress[6 * e + k];
        eps[k] += f.gp_strain[6 * e + k];
      }
    }
    const int count = last - first;
    for (int k = 0; k < 6 && count > 0; k++) {
      f.node_sig[6 * static_cast<std::size_t>(n) + k] = sig[k] / count;
      f.node_eps[6 * static_cast<std::size_t>(n) + k] = eps[k] / count;
    }
  }
}

void cal_QF_hex8_one_point(const ElementTopology& topo, const OnePointHexa& h,
                           const double* node_cur, const double* gp_stress, double* scratch,
                           double* Q) {
#pragma omp parallel for schedule(static) num_threads(loop_threads(topo.element_num))
  for (int e = 0; e < topo.element_num; e++) {
    const std::size_t ue = e;
    double* f = scratch + 24 * ue;
    if (!has_material(topo, h, e)) {
      std::fill(f, f + 24, 0.0);
      continue;
    }
    double x[8][3];
    element_values(topo, e, node_cur, nullptr, x, nullptr);
    hexa8_one_point_force(x, h.material[topo.material_of[e]], gp_stress + 6 * ue, &h.Q[12 * ue],
                          &h.R[9 * ue], f);
  }
  gather_forces(topo, scratch, Q);
}

void one_point_stiffness_product(const ElementTopology& topo, const OnePointHexa& h,
                                 const double* xyz, const double* x, double* y, double* scratch) {
#pragma omp parallel for schedule(static) num_threads(loop_threads(topo.element_num))
  for (int e = 0; e < topo.element_num; e++) {
    const std::size_t ue = e;
    double* f = scratch + 24 * ue;
    if (!has_material(topo, h, e)) {
      std::fill(f, f + 24, 0.0);
      continue;
    }
    double X[8][3], u[24];
    element_values(topo, e, xyz, x, X, u);
    hexa8_one_point_stiffness_product(X, h.material[topo.material_of[e]],
                                      &h.C[kHourglassPacked * ue], u, f);
  }
  std::fill(y, y + 3 * static_cast<std::size_t>(topo.point_num), 0.0);
  gather_forces(topo, scratch, y);
}

}  // namespace quarzel
