// Node-to-surface penalty contact between the outer surface triangles of the mesh, for
// explicit dynamics.
#pragma once

#include <vector>

namespace quarzel {

// Contact nodes (1-based) with their parts, and contact triangles as (element, local triangle)
// pairs with their parts; built once per run.
struct ContactSurface {
  std::vector<int> nodes, node_part;
  std::vector<int> triangles, triangle_part;
};

// Builds the surface from the mesh and the ELEMENT_CONTACT regions; prints its counts.
void build_contact_surface(ContactSurface& surface);

// result[3n + c] += the contact forces on node n at coordinates x and velocities v (3 per node);
// m and k_d are the lumped mass and diagonal stiffness of every DOF (3 per node).
void contact_forces(double* result, const double* x, const double* v, const double* m,
                    const double* k_d, const ContactSurface& surface);

}  // namespace quarzel
