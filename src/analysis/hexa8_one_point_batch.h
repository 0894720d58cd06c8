// The step of the one-point hexahedron (hexa8_one_point_step) on kOnePointLanes elements at a
// time, laid out for the vector units: lane l of every array is the l-th element of the batch.
// Each lane does the operations of the one-element step in the same order, so that a batch
// gives the same bits as its elements one by one. The element state that lives between steps
// (hourglass stiffness, forces, elastic amplitudes and frame) is kept in this lane layout all
// the time, block by block of kOnePointLanes elements, so the batch reads it in place.
#pragma once

#include "analysis/hexa8_one_point.h"

namespace quarzel {

constexpr int kOnePointLanes = 8;

// Lane-layout blocks of the element state: entry k of element e at
// (e / kOnePointLanes * size + k) * kOnePointLanes + e % kOnePointLanes.
constexpr int kStateC = kHourglassPacked, kStateQ = 12, kStateR = 9;

inline long long lane_index(int e, int size, int k) {
  return (static_cast<long long>(e / kOnePointLanes) * size + k) * kOnePointLanes +
         e % kOnePointLanes;
}

// The materials of a block's lanes, laid out once at the set-up.
struct OnePointLaneMaterial {
  double D[3][3][kOnePointLanes];   // normal block of D
  double shear[3][kOnePointLanes];  // D[3][3], D[4][4], D[5][5]
  double Sy[kOnePointLanes], H[kOnePointLanes], G[kOnePointLanes], E[kOnePointLanes];
  double rho_c[kOnePointLanes];
};

struct OnePointBatch {
  // Inputs: node coordinates at the end of the step and the step's increments, node-major; the
  // centre stress before the step and the plastic strain; the material of each lane.
  double x[8][3][kOnePointLanes];
  double u[8][3][kOnePointLanes];
  double sigma[6][kOnePointLanes];
  double eps_p[kOnePointLanes];
  const OnePointLaneMaterial* material;
  // The state block of the batch, read and written in place (lane layout).
  double (*C)[kOnePointLanes];
  double (*Q)[kOnePointLanes];
  double (*q_e)[kOnePointLanes];
  double (*R)[kOnePointLanes];
  // Outputs.
  double dsig[6][kOnePointLanes], deps[6][kOnePointLanes];
  double f[8][3][kOnePointLanes];
  double before[kOnePointLanes];  // von Mises stress before the step (plasticity on)
  double stress_work[kOnePointLanes], hourglass_work[kOnePointLanes];
};

// The step of every lane: plastic, viscous, kappa and dt as in Hexa8OnePointMaterial and
// hexa8_one_point_step, the same for the whole batch.
void hexa8_one_point_batch_step(OnePointBatch& b, bool plastic, bool viscous, double kappa,
                                double dt);

}  // namespace quarzel
