#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "fem/element_matrices.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

void element_KM(int e, const DmatTable& Dmat, TNT::Array2D<double>& K, TNT::Array2D<double>& M) {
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
// Only the rows of nodes node_lo .. node_hi-1 are touched, so that threads owning disjoint node
// ranges can add the same elements at once.
void add_element(int e, int npe, const TNT::Array2D<double>& K, const TNT::Array2D<double>& M,
                 const int* row_len, const int* row_start, const int* cols, double* K_values,
                 double* M_values, int node_lo, int node_hi) {
  const int* nodes = &ele_node[static_cast<size_t>(e) * npe];
  for (int i = 0; i < npe; i++) {
    if (nodes[i] - 1 < node_lo || nodes[i] - 1 >= node_hi) continue;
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

// Element matrices are computed in parallel, a chunk at a time; then each thread adds the
// whole chunk in element order into the rows of its own range of nodes. Every entry therefore
// receives its terms in the order of the serial loop, whatever the number of threads.
void calculate_KM_sparse(const int* row_len, const int* row_start, const int* cols,
                         double* K_values, double* M_values, const DmatTable& Dmat,
                         int nodes_per_element) {
  const auto start = std::chrono::steady_clock::now();
  const int threads = std::max(N_THREADS, 1);
  const int chunk = 64 * threads;
  std::vector<TNT::Array2D<double>> K(chunk), M(chunk);
  for (int first = 0; first < element_num; first += chunk) {
    const int count = std::min(chunk, element_num - first);
    // The chunk's nodes span [span_lo, span_hi); the threads split that span, not all nodes.
    const int* chunk_nodes = &ele_node[static_cast<size_t>(first) * nodes_per_element];
    const auto [lo, hi] = std::minmax_element(
        chunk_nodes, chunk_nodes + static_cast<size_t>(count) * nodes_per_element);
    const long long span_lo = *lo - 1, span = *hi - *lo + 1;
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 8)
      for (int i = 0; i < count; i++) element_KM(first + i, Dmat, K[i], M[i]);
      const int t = omp_get_thread_num(), team = omp_get_num_threads();
      const int node_lo = static_cast<int>(span_lo + span * t / team);
      const int node_hi = static_cast<int>(span_lo + span * (t + 1) / team);
      for (int i = 0; i < count; i++)
        add_element(first + i, nodes_per_element, K[i], M[i], row_len, row_start, cols, K_values,
                    M_values, node_lo, node_hi);
    }
    for (int i = 0; i < count; i++) printf("    k=%d/%d\r", first + i, element_num);
  }
  printf("\n");
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  printf("   %lf[s]\n", elapsed.count());
  printf(" Calculate K,M sparse Complete\n");
}

}  // namespace quarzel
