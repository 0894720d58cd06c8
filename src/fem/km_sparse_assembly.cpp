#include <chrono>
#include <cstdio>

#include "fem/element_chunk_assembly.h"
#include "fem/element_matrices.h"
#include "model/model_store.h"

namespace quarzel {

void element_KM(int e, const DmatTable& Dmat, TNT::Array2D<double>& K, TNT::Array2D<double>& M) {
  switch (element_type) {
    case ElementType::tetra4:
      element_KM_tetra4(e, Dmat, K, M);
      break;
    case ElementType::tetra10:
      element_KM_tetra10(e, Dmat, K, M);
      break;
    default:
      element_KM_hexa8(e, node_xyz.data(), Dmat, K, M);
      break;
  }
}

// Element matrices are computed in parallel and added in element order into every entry
// (assemble_element_matrices), whatever the number of threads.
void calculate_KM_sparse(const int* row_len, const int* row_start, const int* cols,
                         double* K_values, double* M_values, const DmatTable& Dmat,
                         int nodes_per_element) {
  const auto start = std::chrono::steady_clock::now();
  const int size = 3 * nodes_per_element;
  double* values[2] = {K_values, M_values};
  assemble_element_matrices(
      nodes_per_element, 2,
      [&](int e, double* const* mats) {
        thread_local TNT::Array2D<double> K, M;
        element_KM(e, Dmat, K, M);
        for (int r = 0; r < size; r++)
          for (int c = 0; c < size; c++) {
            mats[0][r * size + c] = K[r][c];
            mats[1][r * size + c] = M[r][c];
          }
      },
      values, row_len, row_start, cols);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  printf("   %lf[s]\n", elapsed.count());
  printf(" Calculate K,M sparse Complete\n");
}

}  // namespace quarzel
