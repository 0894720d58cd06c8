// The critical time step of the explicit central differences: 2 / omega_max, omega_max^2 the
// largest eigenvalue of M^-1 K with the lumped masses M and the stiffness K of the elements the
// run integrates, over the DOFs its supports leave free. Above it every run blows up.
#pragma once

#include <functional>
#include <vector>

#include "analysis/plastic_update.h"

namespace quarzel {

// y = K x in full numbering (3 per node); y is overwritten.
using StiffnessProduct = std::function<void(const double* x, double* y)>;

// Largest eigenvalue of M^-1 K over the DOFs `dofs` (full numbering; the others held at zero)
// with the diagonal masses m_full (full numbering): Lanczos steps on M^-1/2 K M^-1/2 from a
// fixed start vector until the largest Ritz value, which approaches the eigenvalue from below,
// moves by less than 1e-6 of itself over ten steps, or max_steps. DOFs without mass are left
// out. *steps takes the number of steps.
double largest_eigenvalue(const StiffnessProduct& K, const std::vector<int>& dofs,
                          const std::vector<double>& m_full, int max_steps, int* steps);

// y = K x (full numbering) of the elements of topo on the coordinates xyz: the linear
// stiffness of the element the explicit run integrates (2 x 2 x 2 Gauss points for the
// hexahedron, four points for the 10-node tetrahedron, the constant-strain tetrahedron), D used
// as the stress update uses it. Elements without material add nothing. scratch: 3 npe doubles
// per element.
void element_stiffness_product(const ElementTopology& topo, const PlasticMaterials& mats,
                               const double* xyz, const double* x, double* y, double* scratch);

// Upper bound of what the rigid-wall and contact penalty springs add to omega_max^2: the sum of
// the wall stiffnesses over the smallest mass of the free DOFs, and twice the contact stiffness
// over the smallest mass of a contact node (a node and the triangle it touches, whose weights
// square-sum to at most 1). contact_nodes: 1-based; empty without element contact.
double penalty_eigenvalue_bound(const std::vector<int>& dofs, const std::vector<double>& m_full,
                                const std::vector<int>& contact_nodes, double contact_k);

// d_time advised for a stable step: 0.9 of it, rounded down to two significant digits.
double safe_time_step(double stable_step);

}  // namespace quarzel
