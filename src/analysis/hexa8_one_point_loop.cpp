/*
 * Runs the one-point hexahedron kernels over the mesh and keeps the hourglass state that lives
 * between steps. set_up_one_point has to come first: it sizes that state in whole blocks of lanes
 * and fills the stiffness, the frames and the lane materials. update_stress_hex8_one_point then
 * advances the state in place, handing stress increments and element forces back to its caller.
 * The force and stiffness product loops read the same state through element_hourglass_state, write
 * 24 values per element into scratch, and leave the sum over shared nodes to gather_forces.
 * Parallel loops write to separate slots, and energies are summed serially afterwards.
 */
#include "analysis/hexa8_one_point_loop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// x (8 x 3) of element e on the coordinates xyz, and u (24) of the full-numbering field v.
void element_values(const ElementTopology& topo, int e, const double* xyz, const double* v,
                    double x[8][3], double* u) {
  const int* nodes = topo.ele_node + 8 * static_cast<std::size_t>(e);
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) {
      // Node numbers count from 1, coordinates from 0: node 5 with a = 2 reads entry 3 * 4 + 2 =
      // 14.
      const std::size_t p = 3 * static_cast<std::size_t>(nodes[i] - 1) + a;
      x[i][a] = xyz[p];
      if (u) u[3 * i + a] = v[p];
    }
}

// An index outside the table, negative or too large, marks an element that carries no force rather
// than an error. Callers test this before they index h.material.
bool has_material(const ElementTopology& topo, const OnePointHexa& h, int e) {
  const int m = topo.material_of[e];
  return m >= 0 && m < static_cast<int>(h.material.size());
}

}  // namespace

// h is overwritten from the first line on, so forces and energies restart from zero and the
// earlier state is gone even when the result is false.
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
    // Young's modulus from the two Lamé constants read out of D, which presumes an isotropic D:
    // lambda = 120 and mu = 80 give 80 * (360 + 160) / 200 = 208.
    mat.E = mu * (3 * lambda + 2 * mu) / (lambda + mu);
    mat.viscous = hourglass_viscous == 1;
    mat.kappa = hourglass_coefficient;
    // rho c = sqrt(rho (lambda + 2 mu)).
    mat.rho_c = std::sqrt(std::max(0.0, material[m].p * mat.D[0][0]));
  }
  h.viscous = hourglass_viscous == 1;
  h.kappa = hourglass_coefficient;
  // Rounded up, because the batch step works on full blocks: 17 elements take (17 + 7) / 8 = 3
  // blocks, hence 24 slots, the last 7 being padding.
  const std::size_t blocks = (topo.element_num + kOnePointLanes - 1) / kOnePointLanes;
  const std::size_t n = blocks * kOnePointLanes;
  h.C.assign(n * kStateC, 0.0);
  h.Q.assign(n * kStateQ, 0.0);
  h.q_elastic.assign(n * kStateQ, 0.0);
  h.R.assign(n * kStateR, 0.0);
  h.stress_work.assign(blocks, 0.0);
  h.hourglass_work.assign(blocks, 0.0);
  h.lane_material.assign(blocks, OnePointLaneMaterial{});
  // Entries 0, 4 and 8 are the diagonal of a 3 x 3 matrix, so frames start as the identity,
  // padding slots included. For element 10 and entry 4 the index is (1 * 9 + 4) * 8 + 2 = 106.
  for (std::size_t e = 0; e < n; e++)
    for (int k = 0; k < 3; k++) h.R[lane_index(static_cast<int>(e), kStateR, 4 * k)] = 1.0;
  // char and not bool: vector<bool> packs flags into shared words, and threads setting
  // neighbouring elements would race. The initial 1 lets elements without a material pass the
  // check below.
  std::vector<char> usable(topo.element_num, 1);
  parallel_items(topo.element_num, kElementGrain, [&](long long item) {
    const int e = static_cast<int>(item);
    if (!has_material(topo, h, e)) return;
    double X[8][3], C[kHourglassPacked];
    element_values(topo, e, node_xyz.data(), nullptr, X, nullptr);
    usable[e] = hexa8_hourglass_stiffness(X, h.material[topo.material_of[e]].D, C);
    for (int k = 0; k < kHourglassPacked; k++) h.C[lane_index(e, kStateC, k)] = C[k];
  });
  // Lanes of padding or of elements without a material keep the zeros assigned above.
  for (int e = 0; e < topo.element_num; e++) {
    if (!has_material(topo, h, e)) continue;
    const Hexa8OnePointMaterial& m = h.material[topo.material_of[e]];
    OnePointLaneMaterial& lanes = h.lane_material[e / kOnePointLanes];
    const int l = e % kOnePointLanes;
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) lanes.D[r][c][l] = m.D[r][c];
      lanes.shear[r][l] = m.D[3 + r][3 + r];
    }
    lanes.Sy[l] = m.Sy;
    lanes.H[l] = m.H;
    lanes.G[l] = m.G;
    lanes.E[l] = m.E;
    lanes.rho_c[l] = m.rho_c;
  }
  // The search runs in element order after the parallel loop, so the lowest degenerate element is
  // named whatever the thread timing. With no zero found, the index equals element_num.
  const int degenerate =
      static_cast<int>(std::find(usable.begin(), usable.end(), 0) - usable.begin());
  if (degenerate < topo.element_num) {
    report_error(
        "Error: %s: element %d is a degenerate hexahedron (zero volume or Jacobian); the "
        "one-point hexahedron has no hourglass stiffness for it\n",
        model_file_name, degenerate + 1);
    return false;
  }
  std::printf("Hexahedron: one point, hourglass %s %.3e\n",
              hourglass_viscous == 1 ? "viscous" : "stiffness", hourglass_coefficient);
  return true;
}

// Copies one element's entries out of the interleaved blocks into plain arrays, the form the
// one-element routines take; changes to the copies do not reach h.
void element_hourglass_state(const OnePointHexa& h, int e, double C[kHourglassPacked], double Q[12],
                             double R[9]) {
  for (int k = 0; k < kHourglassPacked; k++) C[k] = h.C[lane_index(e, kStateC, k)];
  for (int k = 0; k < 12; k++) Q[k] = h.Q[lane_index(e, kStateQ, k)];
  for (int k = 0; k < 9; k++) R[k] = h.R[lane_index(e, kStateR, k)];
}

namespace {

// The lanes of block k: its elements with a material; the other lanes compute on the first of
// them (their own state block entries are of no use), and none at all when active is empty.
struct BlockLanes {
  int first = 0, count = 0;
  int element[kOnePointLanes];
  bool active[kOnePointLanes];
  bool any = false;
};

// With 10 elements, block 1 has first = 8 and count = min(8, 2) = 2. If element 8 has a material,
// lanes 2 to 7 repeat it, so that no lane reads past the element arrays.
BlockLanes block_lanes(const ElementTopology& topo, const OnePointHexa& h, long long k) {
  BlockLanes lanes;
  lanes.first = static_cast<int>(k * kOnePointLanes);
  lanes.count = std::min(kOnePointLanes, topo.element_num - lanes.first);
  int stand_in = lanes.first;
  // Counting down leaves stand_in at the lowest active lane. The count test comes first in the
  // condition, which keeps has_material from reading beyond the last element.
  for (int l = kOnePointLanes - 1; l >= 0; l--) {
    lanes.active[l] = l < lanes.count && has_material(topo, h, lanes.first + l);
    if (lanes.active[l]) stand_in = lanes.first + l;
    lanes.any |= lanes.active[l];
  }
  for (int l = 0; l < kOnePointLanes; l++)
    lanes.element[l] = lanes.active[l] ? lanes.first + l : stand_in;
  return lanes;
}

// Turns element-wise data into lane-wise arrays, idle lanes receiving the data of their substitute
// element. eps_p is a copy, so the caller has to write the new value back.
void gather_block(const ElementTopology& topo, const BlockLanes& lanes, const double* du,
                  const double* current_xyz, const double* gp_stress,
                  const double* gp_plastic_strain, OnePointBatch& b) {
  for (int l = 0; l < kOnePointLanes; l++) {
    const int e = lanes.element[l];
    const int* nodes = topo.ele_node + 8 * static_cast<std::size_t>(e);
    for (int i = 0; i < 8; i++) {
      const std::size_t p = 3 * static_cast<std::size_t>(nodes[i] - 1);
      for (int a = 0; a < 3; a++) {
        b.x[i][a][l] = current_xyz[p + a];
        b.u[i][a][l] = du[p + a];
      }
    }
    for (int k = 0; k < 6; k++) b.sigma[k][l] = gp_stress[6 * static_cast<std::size_t>(e) + k];
    b.eps_p[l] = gp_plastic_strain[e];
  }
}

}  // namespace

// gp_stress is the stress before the step and stays unchanged here; adding the increments to it is
// left to the caller. The hourglass state in h does advance, so a second call for the same step
// would apply the increment twice.
void update_stress_hex8_one_point(const ElementTopology& topo, const PlasticMaterials& mats,
                                  OnePointHexa& h, const double* du, const double* current_xyz,
                                  double dt, const double* gp_stress, double* gp_mises_prev,
                                  double* gp_plastic_strain, StressIncrements out, double* forces) {
  const bool plastic = mats.plastic == 1;
  const long long blocks = (topo.element_num + kOnePointLanes - 1) / kOnePointLanes;
  // An item is a block of eight elements, so the grain is divided by the same number to keep the
  // work per chunk alike.
  parallel_items(blocks, kElementGrain / kOnePointLanes, [&](long long k) {
    const BlockLanes lanes = block_lanes(topo, h, k);
    // Left uninitialised: when no lane is active the batch step is skipped, and the loop below
    // then takes the zero-force branch without reading b.
    OnePointBatch b;
    if (lanes.any) {
      gather_block(topo, lanes, du, current_xyz, gp_stress, gp_plastic_strain, b);
      b.material = &h.lane_material[k];
      // Block k begins where lane_index puts entry 0 of element 8 k, so b.C[j][l] is entry j of
      // element 8 k + l. The pointers reach into h itself, and no copy back is needed.
      b.C = reinterpret_cast<double(*)[kOnePointLanes]>(&h.C[k * kStateC * kOnePointLanes]);
      b.Q = reinterpret_cast<double(*)[kOnePointLanes]>(&h.Q[k * kStateQ * kOnePointLanes]);
      b.q_e =
          reinterpret_cast<double(*)[kOnePointLanes]>(&h.q_elastic[k * kStateQ * kOnePointLanes]);
      b.R = reinterpret_cast<double(*)[kOnePointLanes]>(&h.R[k * kStateR * kOnePointLanes]);
      hexa8_one_point_batch_step(b, plastic, h.viscous, h.kappa, dt);
    }
    double stress_work = 0.0, hourglass_work = 0.0;
    // Stops at count, which drops the padding lanes; summing them would count the work of their
    // substitute element again.
    for (int l = 0; l < lanes.count; l++) {
      const std::size_t e = static_cast<std::size_t>(lanes.first) + l;
      double* f = forces + 24 * e;
      if (!lanes.active[l]) {
        // Written explicitly, since forces may still hold the values of an earlier step. The
        // increments in out are not touched for such an element.
        std::fill(f, f + 24, 0.0);
        continue;
      }
      for (int c = 0; c < 6; c++) {
        out.gp_stress[6 * e + c] = b.dsig[c][l];
        out.gp_strain[6 * e + c] = b.deps[c][l];
      }
      for (int i = 0; i < 8; i++)
        for (int a = 0; a < 3; a++) f[3 * i + a] = b.f[i][a][l];
      // Without plasticity, before has no meaning and both caller arrays keep their values.
      if (plastic) {
        gp_mises_prev[e] = b.before[l];
        gp_plastic_strain[e] = b.eps_p[l];
      }
      stress_work += b.stress_work[l];
      hourglass_work += b.hourglass_work[l];
    }
    h.stress_work[k] = stress_work;
    h.hourglass_work[k] = hourglass_work;
  });
  // Floating-point sums depend on their order, so the block totals are added serially in block
  // order to give the same bits for any thread count.
  for (long long k = 0; k < blocks; k++) {
    h.internal_energy += h.stress_work[k];
    h.hourglass_energy += h.hourglass_work[k];
  }
}

void one_point_node_fields(const ElementTopology& topo, StressFields& f) {
  parallel_items(topo.point_num, kNodeGrain, [&](long long item) {
    const int n = static_cast<int>(item);
    double sig[6] = {}, eps[6] = {};
    const int first = topo.node_first[n], last = topo.node_first[n + 1];
    for (int s = first; s < last; s++) {
      // A slot holds eight times the element index plus a corner: slot 43 belongs to element 5.
      // The mean is not weighted by volume.
      const std::size_t e = topo.node_slot[s] / 8;
      for (int k = 0; k < 6; k++) {
        sig[k] += f.gp_stress[6 * e + k];
        eps[k] += f.gp_strain[6 * e + k];
      }
    }
    const int count = last - first;
    // A node without elements is skipped, which avoids 0 / 0 and leaves its stored values as they
    // were.
    for (int k = 0; k < 6 && count > 0; k++) {
      f.node_sig[6 * static_cast<std::size_t>(n) + k] = sig[k] / count;
      f.node_eps[6 * static_cast<std::size_t>(n) + k] = eps[k] / count;
    }
  });
}

namespace {

// Runs element_force(e, f) on every element in parallel, f being the element's 24 forces in
// scratch; an element without a material gets zeros.
template <class ElementForce>
void each_element_force(const ElementTopology& topo, const OnePointHexa& h, double* scratch,
                        ElementForce element_force) {
  // element_force runs on several threads at once, so it may write to its own f and to locals, but
  // not to shared data.
  parallel_items(topo.element_num, kElementGrain, [&](long long item) {
    const int e = static_cast<int>(item);
    double* f = scratch + 24 * static_cast<std::size_t>(e);
    if (!has_material(topo, h, e)) {
      std::fill(f, f + 24, 0.0);
      return;
    }
    element_force(e, f);
  });
}

}  // namespace

void cal_QF_hex8_one_point(const ElementTopology& topo, const OnePointHexa& h,
                           const double* current_xyz, const double* gp_stress, double* scratch,
                           double* Q) {
  // Rebuilds forces from the stored hourglass forces and frame without advancing them, so repeated
  // calls do not change the state.
  each_element_force(topo, h, scratch, [&](int e, double* f) {
    double x[8][3], C[kHourglassPacked], hourglass[12], R[9];
    element_values(topo, e, current_xyz, nullptr, x, nullptr);
    element_hourglass_state(h, e, C, hourglass, R);
    hexa8_one_point_force(x, h.material[topo.material_of[e]],
                          gp_stress + 6 * static_cast<std::size_t>(e), hourglass, R, f);
  });
  gather_forces(topo, scratch, Q);
}

void one_point_stiffness_product(const ElementTopology& topo, const OnePointHexa& h,
                                 const double* xyz, const double* x, double* y, double* scratch) {
  each_element_force(topo, h, scratch, [&](int e, double* f) {
    double X[8][3], u[24], C[kHourglassPacked], Q[12], R[9];
    element_values(topo, e, xyz, x, X, u);
    // The product needs C alone; Q and R are read out but not used, as the stiffness is that of
    // elements at rest.
    element_hourglass_state(h, e, C, Q, R);
    hexa8_one_point_stiffness_product(X, h.material[topo.material_of[e]], C, u, f);
  });
  // gather_forces adds to its target, so the previous contents of y have to be cleared first.
  std::fill(y, y + 3 * static_cast<std::size_t>(topo.point_num), 0.0);
  gather_forces(topo, scratch, y);
}

}  // namespace quarzel
