// The per-step element loops of explicit dynamics: strain and stress increments with the
// elasto-plastic correction of the hexahedron and the 10-node tetrahedron, the rotation-corrected
// update of the 4-node tetrahedron, and the internal forces of the three element types.
// Every loop writes per-element blocks only; nodal sums are gathered afterwards node by node
// over the elements around the node in ascending element order, so the result is the same bit
// for bit whatever the number of threads.
#pragma once

#include <vector>

#include "fem/dmat.h"

namespace quarzel {

// The mesh as the element loops see it: connectivity (1-based), the material index of every
// element as its part names it (possibly outside the table), and for every node the element
// slots e * npe + a that hold it, in ascending element order.
struct ElementTopology {
  int element_num = 0, point_num = 0, npe = 0, npt = 0;
  const int* ele_node = nullptr;
  std::vector<int> material_of;
  std::vector<int> node_first;  // point_num + 1
  std::vector<int> node_slot;
};

// Fills the topology of the model store's mesh (npe nodes and npt points per element).
void make_element_topology(ElementTopology& topo, int npe, int npt);

// Material data of the update: one D per material, and the plastic constants.
struct PlasticMaterials {
  const DmatTable* Dmat = nullptr;
  int material_num = 0;
  std::vector<double> G, Sy;
  std::vector<double> H;  // linear isotropic hardening modulus: yield stress Sy + H eps_p
  int plastic = 0;        // 1: von Mises correction on
};

// The radial return of one point: ds (the elastic trial increment d_sig, rotation included) is
// changed so that sigma + ds lies on the von Mises surface Sy + H eps_p where the trial lies
// outside it; eps_p grows by the plastic strain of the return. G is the elastic shear modulus;
// prev takes the von Mises stress of sigma.
void plastic_correction(const double sigma[6], double Sy, double H, double G, double* prev,
                        double* eps_p, double ds[6]);

// The change J(s) of the stress s (x, y, z, xy, yz, zx) when the material turns by the spin
// increments w = (xy, yz, zx), w_xy = (du_x/dy - du_y/dx) / 2: J = W s - s W.
void rotation_correction(const double s[6], const double w[3], double J[6]);

// Outputs of one update, zeroed by the caller: integration-point increments (layout of gp_stress)
// and nodal increments (six per node).
struct StressIncrements {
  double* gp_stress;
  double* gp_strain;
  double* node_sig;
  double* node_eps;
};

// At every 2x2x2 Gauss point: d_eps = B du_e on node_cur, d_sig = D d_eps plus the rotation of the
// stress by the spin of the increment, and with plasticity on a radial return onto the von Mises
// surface Sy + H eps_p where the trial stress lies outside it.
// du holds 3 increments per node (full numbering). gp_mises_prev takes the sigma_eq before the
// step; gp_plastic_strain (one per point) is the equivalent plastic strain, raised by the return.
// forces (24 per element, or null): the element blocks of the internal force of the updated
// stress on node_cur, the same bits cal_QF_hex8 gives after the caller's addition, so that the
// next step only gathers them (the gradients are formed once per step instead of twice).
void update_stress_hex8(const ElementTopology& topo, const PlasticMaterials& mats, const double* du,
                        const double* node_cur, const double* gp_stress, double* gp_mises_prev,
                        double* gp_plastic_strain, StressIncrements out, double* forces);

// The same on the four-point rule of the 10-node tetrahedron (forces: 30 per element, or null).
void update_stress_tet10(const ElementTopology& topo, const PlasticMaterials& mats,
                         const double* du, const double* node_cur, const double* gp_stress,
                         double* gp_mises_prev, double* gp_plastic_strain, StressIncrements out,
                         double* forces);

// Constant-strain tetrahedron: d_sig = D B du_e plus the rotation correction J(s) of the spin
// increment, s the element stress (point) or the node's stress (nodes). scratch: 9 per element.
void update_stress_tet4(const ElementTopology& topo, const PlasticMaterials& mats, const double* du,
                        const double* node_cur, const double* gp_stress, const double* node_sig,
                        double* scratch, StressIncrements out);

// Q[3n + c] += the element blocks (3 per element node, in scratch) of node n, in ascending
// element order.
void gather_forces(const ElementTopology& topo, const double* scratch, double* Q);

// Q += sum over elements of B^T sigma times det J (hexahedron, weight 1), V/4 (10-node
// tetrahedron) or V (4-node tetrahedron), on node_cur; Q in full numbering, zeroed by the caller.
// scratch: 3 * npe doubles per element.
void cal_QF_hex8(const ElementTopology& topo, const double* node_cur, const double* gp_stress,
                 double* scratch, double* Q);
void cal_QF_tet10(const ElementTopology& topo, const double* node_cur, const double* gp_stress,
                  double* scratch, double* Q);
void cal_QF_tet4(const ElementTopology& topo, const double* node_cur, const double* gp_stress,
                 double* scratch, double* Q);

}  // namespace quarzel
