/*
 * Permutes tetrahedron nodes through a table giving each local position's source; the two arrays
 * must not overlap, since entries are swapped.
 */
#include "model/mesh_import.h"

namespace quarzel {

void reorder_vol_element(int npe, const int* file_nodes, int* local_nodes) {
  static const int tet4[4] = {0, 2, 1, 3};
  static const int tet10[10] = {0, 2, 1, 3, 5, 7, 4, 6, 9, 8};
  const int* order = (npe == 10) ? tet10 : tet4;
  for (int k = 0; k < npe; ++k) local_nodes[k] = file_nodes[order[k]];
}

}  // namespace quarzel
