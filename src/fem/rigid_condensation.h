// Condensation of the compressed stiffness rows and the load onto the six master DOFs of one
// rigid body: K_r = Tᵀ K T, with u = U + θ × r for every rigid node (r from the reference point).
#pragma once

#include <vector>

#include "fem/rigid_nodes.h"
#include "solver/compressed_rows.h"

namespace quarzel {

// The condensed numbering that K_F_Rigid leaves behind for the solution and the expansion.
struct RigidCondensed {
  int fn_r = 0;                 // condensed equation count
  std::vector<int> free_list;   // DOF number of every condensed equation, ascending (fn_r ints)
  int rigid_index[6] = {-1, -1, -1, -1, -1, -1};  // condensed numbers of Ux, Uy, Uz, θx, θy, θz
};

// Condenses the fn rows of `rows`/K (free numbering of free_list, entry_num entries) onto the
// rigid node list: the lower of the nodes at positions 0 and 1 gives the translations, the other
// the rotations, about X0 = the first rigid element's point + ref_shift[0..2]. coords are the
// node coordinates the rotation arms are taken from (3 per node). The rows, K and entry_num are
// replaced by the condensed ones (the arrays grow when they must), diag_pos is recomputed, F
// gets the value of the first RigidForce record at its master (zeros elsewhere, the loads of the
// force records do not carry over), and the model store's fn becomes fn_r. Prints the
// condensation lines. False, with a message naming the rigid element and nothing changed, when
// positions 0 and 1 of the list do not hold two distinct nodes.
bool K_F_Rigid(int& entry_num, CompressedRows& rows, std::vector<double>& K, std::vector<double>& F,
               const int* free_list, const double* coords, const RigidNodes& rigid,
               const double* ref_shift, RigidCondensed& condensed);

}  // namespace quarzel
