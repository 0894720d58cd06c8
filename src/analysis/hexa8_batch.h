// The explicit stress update of 8-node hexahedra (2 x 2 x 2 Gauss points) on kHexaLanes elements
// at a time, laid out for the vector units: lane l of every array is the l-th element of the
// batch. Each lane does the operations of the one-element update in the same order, so that a
// batch gives the same bits as its elements one by one.
#pragma once

#include "analysis/plastic_update.h"

namespace quarzel {

constexpr int kHexaLanes = 8;

// One batch: what the update reads (node coordinates and increments, node-major; the point
// stresses before the step; the material of each lane) and what it returns.
struct Hexa8Batch {
  double X[8][3][kHexaLanes];      // current coordinates of the nodes
  double U[8][3][kHexaLanes];      // increments of the nodes over the step
  double sigma[8][6][kHexaLanes];  // stress of each point before the step
  double D[3][3][kHexaLanes];      // normal block of the elasticity matrix
  double G[3][kHexaLanes];         // its shear entries D[3][3], D[4][4], D[5][5]
  double Sy[kHexaLanes];           // initial yield stress (plasticity on, Sy > 0)
  double H[kHexaLanes];            // linear isotropic hardening modulus: yield Sy + H eps_p
  double eps_p[8][kHexaLanes];     // equivalent plastic strain of each point, raised by a return

  double de[8][6][kHexaLanes];   // strain increment of each point
  double ds[8][6][kHexaLanes];   // stress increment of each point
  double before[8][kHexaLanes];  // von Mises stress before the step (plasticity on)
  double f[8][3][kHexaLanes];    // internal force of the updated stress on each node
  bool usable[kHexaLanes];       // false: a zero or non-finite Jacobian at some point
};

// At every point p: g = J^-T dN/dr and w = |det J| on X; d_eps = B U, d_sig = D d_eps
// (blockwise) plus the rotation correction of sigma by the spin of U; with plasticity on, the
// radial return of sigma + d_sig outside S = max(Sy + H eps_p, sigma_eq(sigma)) onto
// S + H d_eps_p, d_eps_p = (sigma_eq(trial) - S) / (3 G + H) with G = D[3][3], which eps_p
// gains; then f += B^T (sigma + d_sig) w. Lanes that are not usable hold values of no meaning.
void hexa8_batch_update(Hexa8Batch& b, bool plastic);

// The update of every hexahedron of the mesh in batches, on the threads: the point increments
// into out.gp_stress and out.gp_strain, sigma_eq before the step into gp_mises_prev and the
// raised plastic strain into gp_plastic_strain (plasticity on), and the element blocks of the
// internal force (24 per element) into forces. An element without a material gets zero forces and
// keeps its point values; one that is not usable gets NaN everywhere, which stops the run.
void update_hexa8_batches(const ElementTopology& topo, const PlasticMaterials& mats,
                          const double* du, const double* node_cur, const double* gp_stress,
                          double* gp_mises_prev, double* gp_plastic_strain, StressIncrements out,
                          double* forces);

}  // namespace quarzel
