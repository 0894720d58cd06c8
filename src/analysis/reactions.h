// Support reactions: the force at every held DOF from the internal forces of the solution
// (K u for a linear run, the internal force vector of the current state for a nonlinear one; the
// loads at held DOFs are not applied), summed per boundary_condition record and in all.
#pragma once

#include <vector>

#include "model/reaction_results.h"
#include "solver/compressed_rows.h"

namespace quarzel {

// The rows of the held DOFs of the unsupported stiffness, kept before the supports are
// eliminated: their products with the displacement are the reactions of a linear run.
struct HeldRows {
  std::vector<int> dof;    // the held DOFs, ascending
  std::vector<int> start;  // entries of row i: start[i] .. start[i + 1] - 1
  std::vector<int> col;
  std::vector<double> value;
};

// From the compressed rows of the unsupported system (both triangles stored) and dof_map (-1
// for a held DOF).
void keep_held_rows(const CompressedRows& rows, const std::vector<double>& K,
                    const std::vector<int>& dof_map, HeldRows& held);

// force[d] = sum_j K_dj u_j on every held row d, 0 elsewhere (u and force: full numbering).
std::vector<double> held_row_forces(const HeldRows& held, const std::vector<double>& u);

// The resultant of the load vector F over the free DOFs free_list[0 .. count - 1], the loads
// acting at the node positions xyz.
ForceResultant load_resultant(const std::vector<double>& F, const int* free_list, int count,
                              const double* xyz);

// The same of a load vector in full numbering (3 per node).
ForceResultant load_resultant(const std::vector<double>& F_full, const double* xyz);

// The reactions: support (full numbering) read at the held DOFs of dof_map, summed per record and
// in all with the moments about the origin at the node positions xyz, beside the loads.
SetReactions sum_reactions(const std::vector<double>& support, const std::vector<int>& dof_map,
                           const double* xyz, const ForceResultant& loads);

// The table of one result set on the console: a line per record, the total and the loads.
void print_reactions(const SetReactions& r);

}  // namespace quarzel
