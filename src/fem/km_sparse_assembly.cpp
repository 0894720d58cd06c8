#include <algorithm>
#include <cstdio>
#include <ctime>

#include "fem/element_matrices.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

void element_KM(int e, DmatTable Dmat, TNT::Array2D<double>& K, TNT::Array2D<double>& M) {
  switch (element_type) {
    case 1:
      element_KM_tetra4(e, Dmat, K, M);
      break;
    case 2:
      element_KM_tetra10(e, Dmat, K, M);
      break;
    default:
      element_KM_hexa8(e, node_xyz.data(), Dmat, K, M);
      break;
  }
}

// Adds K and M of element e. The three rows of a node hold the same column list and the three
// columns of a node are consecutive, so one search per node pair serves nine entries.
void add_element(int e, int npe, const TNT::Array2D<double>& K, const TNT::Array2D<double>& M,
                 const int* row_len, const int* row_start, const int* cols, double* K_values,
                 double* M_values) {
  const int* nodes = &ele_node[static_cast<size_t>(e) * npe];
  for (int i = 0; i < npe; i++) {
    const int row0 = 3 * (nodes[i] - 1);
    const int* first = cols + row_start[row0];
    const int* last = first + row_len[row0];
    for (int j = 0; j < npe; j++) {
      const int col = 3 * (nodes[j] - 1);
      const int* hit = std::lower_bound(first, last, col);
      if (last - hit < 3 || *hit != col) {
        printf("calculate_KM_sparse: element %d: column %d missing in row %d\n", e + 1, col, row0);
        continue;
      }
      const size_t offset = hit - first;
      for (int a = 0; a < 3; a++) {
        size_t pos = row_start[row0 + a] + offset;
        if (cols[pos] != col) {  // rows of one node that differ: search this row itself
          const int* row_first = cols + row_start[row0 + a];
          pos = std::lower_bound(row_first, row_first + row_len[row0 + a], col) - cols;
        }
        for (int b = 0; b < 3; b++) {
          K_values[pos + b] += K[3 * i + a][3 * j + b];
          M_values[pos + b] += M[3 * i + a][3 * j + b];
        }
      }
    }
  }
}

}  // namespace

void calculate_KM_sparse(const int* row_len, const int* row_start, const int* cols,
                         double* K_values, double* M_values, DmatTable Dmat,
                         int nodes_per_element) {
  const clock_t start = clock();
  TNT::Array2D<double> K, M;
  for (int e = 0; e < element_num; e++) {
    printf("    k=%d/%d\r", e, element_num);
    element_KM(e, Dmat, K, M);
    add_element(e, nodes_per_element, K, M, row_len, row_start, cols, K_values, M_values);
  }
  printf("\n");
  printf("   %lf[s]\n", static_cast<double>(clock() - start) / CLOCKS_PER_SEC);
  printf(" Calculate K,M sparse Complete\n");
}

}  // namespace quarzel
