// The one-point hexahedra of an explicit run ("Hexahedron one_point" in the analysis
// information file): the hourglass stiffness, forces and frame of every element, the element
// loop of the stress update, and the element stiffness product of the stable time step. The
// stress arrays have one point per element (npt 1); each node takes the mean of its elements'
// centre values, formed when a frame is stored. Results are the same bits for any number of
// threads.
#pragma once

#include <vector>

#include "analysis/hexa8_one_point.h"
#include "analysis/hexa8_one_point_batch.h"
#include "analysis/plastic_update.h"
#include "model/stress_fields.h"

namespace quarzel {

// The state of the elements in the lane layout of hexa8_one_point_batch.h (lane_index), whole
// blocks of kOnePointLanes elements.
struct OnePointHexa {
  std::vector<Hexa8OnePointMaterial> material;      // per material
  std::vector<double> C;                            // kHourglassPacked per element
  std::vector<double> Q, q_elastic;                 // 12 per element
  std::vector<double> R;                            // 9 per element
  std::vector<OnePointLaneMaterial> lane_material;  // per block of kOnePointLanes elements
  std::vector<double> stress_work, hourglass_work;  // per block, of the last step
  bool viscous = false;
  double kappa = 0.0;
  // Summed over the steps so far: the stress work (internal energy) and the hourglass energy.
  double internal_energy = 0.0, hourglass_energy = 0.0;
};

// The material table (D, plasticity, the hourglass form and coefficient of the analysis
// information, rho c), C of every element on node_xyz, zero hourglass forces and set-up frames.
// False, with a message naming the element, for a degenerate element.
bool set_up_one_point(OnePointHexa& h, const ElementTopology& topo, const PlasticMaterials& mats);

// C, Q and R of element e, out of the lane layout.
void element_hourglass_state(const OnePointHexa& h, int e, double C[kHourglassPacked], double Q[12],
                             double R[9]);

// The step's update of every element with a material (hexa8_one_point_step, kOnePointLanes
// elements at a time by hexa8_one_point_batch_step, which gives the same bits): the centre
// increments into out.gp_stress / out.gp_strain (one point per element; the nodal arrays of out
// are not used), the element force blocks of the new state into forces (24 per element), and the
// energies summed in h.
void update_stress_hex8_one_point(const ElementTopology& topo, const PlasticMaterials& mats,
                                  OnePointHexa& h, const double* du, const double* current_xyz,
                                  double dt, const double* gp_stress, double* gp_mises_prev,
                                  double* gp_plastic_strain, StressIncrements out, double* forces);

// f.node_sig and f.node_eps = the mean over each node's elements of their centre values
// f.gp_stress and f.gp_strain, in element order.
void one_point_node_fields(const ElementTopology& topo, StressFields& f);

// Q (full numbering, zeroed by the caller) += the internal force of the present state.
// scratch: 24 per element.
void cal_QF_hex8_one_point(const ElementTopology& topo, const OnePointHexa& h,
                           const double* current_xyz, const double* gp_stress, double* scratch,
                           double* Q);

// y = K x (full numbering) of the elements at rest on xyz. scratch: 24 per element.
void one_point_stiffness_product(const ElementTopology& topo, const OnePointHexa& h,
                                 const double* xyz, const double* x, double* y, double* scratch);

}  // namespace quarzel
