// Faces on the outside of a mesh: a face that no face of any element covers with the same
// corner nodes in the opposite cyclic order, i.e. from the other side.
#pragma once

#include <vector>

namespace quarzel {

// face_nodes holds `corners` (3 or 4) node numbers per face. Returns one flag per face: 1 when
// no face (itself included) has the same nodes in the opposite cyclic order, in any rotation.
// Faces are grouped by their sorted node sets, so only faces with equal sets are compared.
std::vector<unsigned char> outside_face_flags(const std::vector<int>& face_nodes, int corners);

}  // namespace quarzel
