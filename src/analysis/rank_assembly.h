// The element assemblies the ranks make for the distributed solver: rank 0 shares its mesh,
// materials and equation numbering (and, for the tangent, the current coordinates and the
// stresses of each rank's elements), then every rank adds the element matrices of its own range
// of elements into its entries of the matrix.
#pragma once

#include <vector>

#include "fem/dmat.h"
#include "solver/rank_service.h"

namespace quarzel {

// The matrices a driver factorises, as the ranks assemble them.
enum RankAssemblyKind : int {
  kStiffness = 1,     // K of the linear analyses on node_xyz
  kShiftedStiffness,  // K - sigma M
  kTangentStiffness,  // the nonlinear tangent on node_cur with the stresses of analysis_fields
  kModesTangent,      // the condensed tangent of hexahedra with incompatible modes on node_cur
};

// The assembly of `kind` over the driver's equation numbering dof_map (-1 for a fixed DOF) and
// elasticity tables Dmat; for kModesTangent, `modes` holds the 9 mode amplitudes of every
// element. They stay alive and unchanged while the factor is made.
RankAssembly element_assembly(RankAssemblyKind kind, const std::vector<int>& dof_map,
                              const DmatTable& Dmat, const std::vector<double>* modes = nullptr);

// The part of a rank other than 0 in the run (its console output is dropped, its errors go to
// standard error with its rank): returns the exit status rank 0 ended the run with.
int serve_other_rank();

}  // namespace quarzel
