// The rigid path of the linear static analysis: every rigid element ties its nodes to one rigid
// body with six masters about the first rigid element's point.
#pragma once

#include <vector>

#include "fem/rigid_condensation.h"
#include "fem/rigid_nodes.h"
#include "model/reaction_results.h"
#include "solver/compressed_rows.h"

namespace quarzel {

struct StaticRigid {
  RigidNodes rigid;
  RigidCondensed condensed;
  int free_count = 0;  // fn before the condensation
};

// After the load vector: condenses the rows, K and F onto the masters (fn becomes fn_r), prints
// the equation counts and the rigid node list and recomputes the diagonal positions. False (with
// the message printed) when the rigid nodes give no master set.
bool condense_static_rigid(StaticRigid& r, CompressedRows& rows, std::vector<double>& K,
                           std::vector<double>& F, const std::vector<int>& free_list);

// The resultant of the condensed load vector F: the forces at the masters' translations act at
// the body's reference point (the first rigid element's point), the moments at its rotations.
ForceResultant rigid_load_resultant(const StaticRigid& r, const std::vector<double>& F);

// After the solution: fn back to the free count and u (fn_r values) expanded to all free DOFs.
void expand_static_rigid(const StaticRigid& r, std::vector<double>& u,
                         const std::vector<int>& free_list);

}  // namespace quarzel
