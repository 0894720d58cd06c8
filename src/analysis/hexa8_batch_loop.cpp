/*
 * Runs the batched hexahedron update over a whole mesh. Elements are cut into groups of
 * kHexaLanes; each group picks its lanes, gathers mesh and material data into a batch on the
 * stack, updates it and scatters the results back. The material table is built once beforehand and
 * only read by the loop. Each group writes just the entries of its own elements, and forces stay
 * per element, not summed at shared nodes, so groups need no locking among themselves.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/hexa8_batch.h"
#include "model/loop_threads.h"

namespace quarzel {

namespace {

// Lanes of a batch: its elements that have a material. The other lanes repeat the first of
// them, so that every lane computes on ordinary numbers; count is 0 when none has one.
struct BatchLanes {
  int first = 0, count = 0;
  int element[kHexaLanes];
  bool active[kHexaLanes];
  bool any = false;
};

// With 20 elements and first = 16, count is 4 and lanes 4 to 7 are inactive padding.
BatchLanes batch_lanes(const ElementTopology& topo, const PlasticMaterials& mats, int first) {
  BatchLanes lanes;
  lanes.first = first;
  lanes.count = std::min(kHexaLanes, topo.element_num - first);
  int stand_in = first;
  // Counting down leaves stand_in at the lowest active lane: with lanes 1 and 3 active it becomes
  // first + 3, then first + 1. With no active lane it stays at first, which need not have a
  // material.
  for (int l = kHexaLanes - 1; l >= 0; l--) {
    // The test against count comes first, so that material_of is not read past the last element.
    const int m = l < lanes.count ? topo.material_of[first + l] : -1;
    lanes.active[l] = m >= 0 && m < mats.material_num;
    if (lanes.active[l]) stand_in = first + l;
    lanes.any |= lanes.active[l];
  }
  for (int l = 0; l < kHexaLanes; l++) lanes.element[l] = lanes.active[l] ? first + l : stand_in;
  return lanes;
}

// What a lane takes from its material: the normal block of D, its shear entries, Sy and H.
struct LaneMaterial {
  double D[3][3], G[3], Sy, H;
};

std::vector<LaneMaterial> lane_materials(const PlasticMaterials& mats) {
  // The clamp keeps a negative material count from turning into a huge unsigned size.
  std::vector<LaneMaterial> table(std::max(mats.material_num, 0));
  for (int m = 0; m < mats.material_num; m++) {
    LaneMaterial& t = table[m];
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) t.D[r][c] = (*mats.Dmat)[r][c][m];
      t.G[r] = (*mats.Dmat)[3 + r][3 + r][m];
    }
    // A material beyond the end of a shorter Sy or H list gets 0.
    t.Sy = m < static_cast<int>(mats.Sy.size()) ? mats.Sy[m] : 0.0;
    t.H = m < static_cast<int>(mats.H.size()) ? mats.H[m] : 0.0;
  }
  return table;
}

// The inputs of every lane, gathered into the structure of arrays.
void gather_batch(const ElementTopology& topo, const std::vector<LaneMaterial>& materials,
                  const BatchLanes& lanes, const double* du, const double* node_cur,
                  const double* gp_stress, const double* gp_plastic_strain, Hexa8Batch& b) {
  for (int l = 0; l < kHexaLanes; l++) {
    const int e = lanes.element[l];
    const int* nodes = topo.ele_node + 8 * static_cast<size_t>(e);
    for (int i = 0; i < 8; i++) {
      // Node numbers in ele_node start at 1: node 5 has its coordinates at 12, 13 and 14.
      const size_t n = 3 * static_cast<size_t>(nodes[i] - 1);
      for (int a = 0; a < 3; a++) {
        b.X[i][a][l] = node_cur[n + a];
        b.U[i][a][l] = du[n + a];
      }
    }
    // An element holds 48 values, 8 points of 6 components: component 3 of point 2 is s[15].
    const double* s = gp_stress + 48 * static_cast<size_t>(e);
    for (int p = 0; p < 8; p++)
      for (int k = 0; k < 6; k++) b.sigma[p][k][l] = s[6 * p + k];
    // Indexes without a range check, which holds only when the batch has an active lane: then each
    // entry of lanes.element is an element with a valid material.
    const LaneMaterial& mat = materials[topo.material_of[e]];
    for (int r = 0; r < 3; r++) {
      for (int c = 0; c < 3; c++) b.D[r][c][l] = mat.D[r][c];
      b.G[r][l] = mat.G[r];
    }
    b.Sy[l] = mat.Sy;
    b.H[l] = mat.H;
    for (int p = 0; p < 8; p++)
      b.eps_p[p][l] = gp_plastic_strain ? gp_plastic_strain[8 * static_cast<size_t>(e) + p] : 0.0;
  }
}

// The results of every element of the batch into the element and point arrays.
void scatter_batch(const BatchLanes& lanes, const Hexa8Batch& b, bool plastic,
                   double* gp_mises_prev, double* gp_plastic_strain, StressIncrements out,
                   double* forces) {
  // Stops at count, because the padding lanes repeat another element and have no place of their
  // own in the output.
  for (int l = 0; l < lanes.count; l++) {
    const size_t e = static_cast<size_t>(lanes.first) + l;
    double* f = forces ? forces + 24 * e : nullptr;
    // Must come before the look at usable, which is not set when the update was skipped for the
    // whole batch.
    if (!lanes.active[l]) {
      if (f) std::fill(f, f + 24, 0.0);
      continue;
    }
    double* de = out.gp_strain + 48 * e;
    double* ds = out.gp_stress + 48 * e;
    if (!b.usable[l]) {
      // A collapsed element: its increments are not numbers, which stops the run.
      std::fill(de, de + 48, NAN);
      std::fill(ds, ds + 48, NAN);
      if (f) std::fill(f, f + 24, NAN);
      continue;
    }
    for (int p = 0; p < 8; p++) {
      for (int k = 0; k < 6; k++) {
        de[6 * p + k] = b.de[p][k][l];
        ds[6 * p + k] = b.ds[p][k][l];
      }
      // Without plasticity the update does not fill b.before, so it must not be copied out.
      if (!plastic) continue;
      gp_mises_prev[8 * e + p] = b.before[p][l];
      if (gp_plastic_strain) gp_plastic_strain[8 * e + p] = b.eps_p[p][l];
    }
    if (f)
      for (int i = 0; i < 8; i++)
        for (int a = 0; a < 3; a++) f[3 * i + a] = b.f[i][a][l];
  }
}

}  // namespace

void update_hexa8_batches(const ElementTopology& topo, const PlasticMaterials& mats,
                          const double* du, const double* node_cur, const double* gp_stress,
                          double* gp_mises_prev, double* gp_plastic_strain, StressIncrements out,
                          double* forces) {
  const bool plastic = mats.plastic == 1;
  // Rounds up, so that a partly filled last batch is included: 20 elements give 27 / 8 = 3
  // batches.
  const long long batches = (topo.element_num + kHexaLanes - 1) / kHexaLanes;
  const std::vector<LaneMaterial> materials = lane_materials(mats);
  parallel_items(batches, kElementGrain / kHexaLanes, [&](long long k) {
    Hexa8Batch b;
    const BatchLanes lanes = batch_lanes(topo, mats, static_cast<int>(k * kHexaLanes));
    // Without an active lane there is no valid material to gather. The scatter still runs, to zero
    // the forces of these elements.
    if (lanes.any) {
      gather_batch(topo, materials, lanes, du, node_cur, gp_stress, gp_plastic_strain, b);
      hexa8_batch_update(b, plastic);
    }
    scatter_batch(lanes, b, plastic, gp_mises_prev, gp_plastic_strain, out, forces);
  });
}

}  // namespace quarzel
