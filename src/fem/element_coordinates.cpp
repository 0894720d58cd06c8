/*
 * Copies one element's node coordinates into a local array, subtracting 1 from each connectivity
 * entry because node numbers start at 1 but xyz at 0.
 */
#include "fem/element_coordinates.h"

#include <cstddef>

#include "model/model_store.h"

namespace quarzel {

void element_coordinates(int e, const double* xyz, double (*X)[3]) {
  const std::size_t npe = static_cast<std::size_t>(nodes_per_element());
  const int* nodes = &ele_node[npe * static_cast<std::size_t>(e)];
  for (std::size_t i = 0; i < npe; i++) {
    const double* x = &xyz[3 * static_cast<std::size_t>(nodes[i] - 1)];
    for (int a = 0; a < 3; a++) X[i][a] = x[a];
  }
}

}  // namespace quarzel
