// Rigid elements in explicit dynamics: each one moves its nodes as a rigid body with six master
// DOFs of its own (the DOFs of the first node of its range for the translations, of the second
// for the rotations), with summed masses and rotational inertias.
#pragma once

#include <vector>

#include "analysis/explicit_state.h"

namespace quarzel {

// The rigid-condensed run numbering and the masters of every rigid element (free list walked in
// order: DOFs of non-rigid nodes and of the two master nodes of each element stay). m and k of
// the run DOFs from the free ones, the masters' sums and inertias, and c. False, with a message,
// when two rigid elements share a node or one has fewer than two nodes to give its masters.
bool rigid_numbering(ExplicitState& s, const std::vector<double>& m_free,
                     const std::vector<double>& k_free);

// run (rigid-condensed) = full forces gathered through the run numbering, with every rigid
// element's masters set to the sum of its nodes' forces and their moments about its current
// reference point; added to run when add is true.
void condense_forces(const ExplicitState& s, const std::vector<double>& full,
                     std::vector<double>& run, bool add);

// The RigidForce loads and the RigidCombine springs of the current state, added to s.F.
void add_rigid_loads(ExplicitState& s);

// After the masters moved by their increments: the increments and velocities of every rigid node
// (v = v_t + omega x r), the combine points moved with their rigid element B, and the masters'
// accumulated displacements. du_full and v_full are filled for the rigid nodes.
void expand_rigid_motion(ExplicitState& s);

// v_full of every rigid node from its element's master velocities in s.v: v_t + omega x r, r
// from the current reference point; the masters' velocities are kept in the element state.
void set_rigid_node_velocities(ExplicitState& s);

// "Vr:" with the six new master velocities of every rigid element.
void print_master_velocities(const ExplicitState& s);

}  // namespace quarzel
