// Displacements of the rigid nodes from the master values of their rigid bodies, with the three
// axis rotations applied through their sines and cosines and their effects added.
#pragma once

#include <vector>

#include "fem/rigid_nodes.h"

namespace quarzel {

// Where each rigid element reads its motion: six master equations (Ux, Uy, Uz, θx, θy, θz in the
// condensed numbering; -1 when the element has none) and its reference point (3 doubles).
struct RigidMasters {
  std::vector<int> index;         // 6 per rigid element
  std::vector<double> ref_point;  // 3 per rigid element
};

// The static analyses: every rigid element moves with the one master set rigid_index, about the
// first rigid element's point + ref_shift[0..2].
RigidMasters one_rigid_body(const int rigid_index[6], const double* ref_shift);

// Explicit dynamics: rigid element e moves with its own masters index[6e .. 6e+5], about its own
// point + shift[6e .. 6e+2].
RigidMasters rigid_body_per_element(const int* index, const double* shift);

// x enters with the fn_r condensed values (new_free_list gives their DOF numbers) and leaves with
// free_count values in the numbering of free_list; it is enlarged to free_count when shorter.
// Every node of rigid element e gets U + (the summed effects of the rotations θx, θy, θz of
// d = node - reference point) from e's masters, and the point of every RigidCombine record moves
// with its second rigid element the same way. coords: 3 per node.
void expand_rigid_displacements(std::vector<double>& x, const double* coords,
                                const int* free_list, int free_count, const int* new_free_list,
                                int fn_r, const RigidNodes& rigid, const RigidMasters& masters);

}  // namespace quarzel
