// Rigid walls of explicit dynamics: analytic planes and cylinders, moved by their motion
// expressions of `time`, that push back on nodes inside a thin layer behind their surface with a
// penalty spring, a damper and Coulomb friction.
#pragma once

namespace quarzel {

// False (with a message naming the wall) when a wall has no force law: an axis other than x, y,
// z (the "r" axis) or a type other than plane and cylinder.
bool check_rigid_walls();

// result[3n + c] += the force of every wall on node n at coordinates x (3 per node), velocity v
// (3 per node); m and k_d are the lumped mass and diagonal stiffness of each DOF (3 per node).
// The motion expressions are evaluated with the current `time`.
void wall_forces(double* result, const double* x, const double* v, const double* m,
                 const double* k_d);

}  // namespace quarzel
