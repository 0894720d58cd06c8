// Rigid walls of explicit dynamics: analytic planes and cylinders, moved by their motion
// expressions of `time`, that push back on nodes inside a thin layer behind their surface with a
// penalty spring, a damper and Coulomb friction. The damper and the friction act on the node's
// velocity relative to the wall, whose own velocity is that of its motion over the last time
// step, (o(time) - o(time - d_time)) / d_time.
#pragma once

#include <vector>

namespace quarzel {

// False (with a message naming the wall) when a wall has no force law: an axis other than x, y,
// z (the "r" axis) or a type other than plane and cylinder.
bool check_rigid_walls();

// What one wall does in all: its travel (a plane: its displacement along the way it pushes; a
// cylinder: the length of its displacement), the sum of its forces on the nodes, the sum of
// their normal parts (spring and damper; a plane: along the way it pushes, a cylinder: their
// lengths), the length of the summed friction, and the nodes it touches.
struct WallTotal {
  double travel = 0.0;
  double force[3] = {0.0, 0.0, 0.0};
  double normal = 0.0;
  double friction = 0.0;
  int nodes = 0;
};

// result[3n + c] += the force of every wall on node n at coordinates x (3 per node), velocity v
// (3 per node); m and k_d are the lumped mass and diagonal stiffness of each DOF (3 per node).
// The motion expressions are evaluated with the current `time`. With totals, also each wall's
// WallTotal, in the same pass over the nodes, summed in node order.
void wall_forces(double* result, const double* x, const double* v, const double* m,
                 const double* k_d, std::vector<WallTotal>* totals = nullptr);

}  // namespace quarzel
