// Node-to-surface penalty contact of an explicit step: each contact node that has entered a
// contact triangle from the outside, by less than the depth limit, is pushed back out.
#pragma once

#include <vector>

#include "analysis/contact_search.h"
#include "analysis/contact_surface.h"

namespace quarzel {

// Working arrays of contact_forces, kept from step to step so that they are allocated once.
struct ContactWork {
  TriangleGeometry geometry;
  ContactGrid grid;
  std::vector<int> hit;            // per contact node: the triangle it touches this step, -1 none
  std::vector<double> node_force;  // per contact node: the force on it (3 values)
  std::vector<double> weight;      // per contact node: the shares of vertices a, b, c
};

// force (3 per node, full numbering) += the contact forces on the current coordinates x and
// velocities v (3 per node). mass and kdiag hold each node's lumped masses and diagonal
// stiffnesses (3 per node). A node touches the first triangle in list order that passes
// every test; it receives f = k|d| n + f_damping + f_friction and each vertex of the
// triangle -f/3. The forces are added in contact-node order after the parallel search, so the
// sums do not depend on the thread count.
void contact_forces(const ContactSurface& surface, const double* x, const double* v,
                    const double* mass, const double* kdiag, double* force, ContactWork& work);

}  // namespace quarzel
