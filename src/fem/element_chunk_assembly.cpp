#include "fem/element_chunk_assembly.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// Adds the matrices of element e. The three rows of a node hold the same column list and the
// three columns of a node are consecutive, so one search per node pair serves nine entries.
// Only the rows of nodes node_lo .. node_hi-1 are touched, so that threads owning disjoint node
// ranges can add the same elements at once.
void add_element(int e, int npe, int count, const double* const* mats, double* const* values,
                 const int* row_len, const int* row_start, const int* cols, int node_lo,
                 int node_hi) {
  const int* nodes = &ele_node[static_cast<size_t>(e) * npe];
  const int ld = 3 * npe;
  for (int i = 0; i < npe; i++) {
    if (nodes[i] - 1 < node_lo || nodes[i] - 1 >= node_hi) continue;
    const int row0 = 3 * (nodes[i] - 1);
    const int* first = cols + row_start[row0];
    const int* last = first + row_len[row0];
    for (int j = 0; j < npe; j++) {
      const int col = 3 * (nodes[j] - 1);
      const int* hit = std::lower_bound(first, last, col);
      if (last - hit < 3 || *hit != col) {
        printf("element %d: column %d missing in row %d of the sparse matrix\n", e + 1, col, row0);
        continue;
      }
      const size_t offset = hit - first;
      for (int a = 0; a < 3; a++) {
        size_t pos = row_start[row0 + a] + offset;
        if (cols[pos] != col) {  // rows of one node that differ: search this row itself
          const int* row_first = cols + row_start[row0 + a];
          pos = std::lower_bound(row_first, row_first + row_len[row0 + a], col) - cols;
        }
        for (int k = 0; k < count; k++) {
          const double* m = mats[k] + static_cast<size_t>(3 * i + a) * ld + 3 * j;
          for (int b = 0; b < 3; b++) values[k][pos + b] += m[b];
        }
      }
    }
  }
}

}  // namespace

void assemble_element_matrices(int nodes_per_element, int count, const ElementMatrixFill& fill,
                               double* const* values, const int* row_len, const int* row_start,
                               const int* cols) {
  const int threads = std::max(N_THREADS, 1);
  const int chunk = 64 * threads;
  const size_t size = static_cast<size_t>(3 * nodes_per_element) * 3 * nodes_per_element;
  std::vector<double> buffer(static_cast<size_t>(chunk) * count * size);
  // mats[i * count + k]: matrix k of the i-th element of the chunk.
  std::vector<double*> mats(static_cast<size_t>(chunk) * count);
  for (size_t s = 0; s < mats.size(); s++) mats[s] = buffer.data() + s * size;
  for (int first = 0; first < element_num; first += chunk) {
    const int n = std::min(chunk, element_num - first);
    // The chunk's nodes span [span_lo, span_hi); the threads split that span, not all nodes.
    const int* chunk_nodes = &ele_node[static_cast<size_t>(first) * nodes_per_element];
    const auto [lo, hi] = std::minmax_element(
        chunk_nodes, chunk_nodes + static_cast<size_t>(n) * nodes_per_element);
    const long long span_lo = *lo - 1, span = *hi - *lo + 1;
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 8)
      for (int i = 0; i < n; i++) {
        double* const* m = &mats[static_cast<size_t>(i) * count];
        for (int k = 0; k < count; k++) std::fill(m[k], m[k] + size, 0.0);
        fill(first + i, m);
      }
      const int t = omp_get_thread_num(), team = omp_get_num_threads();
      const int node_lo = static_cast<int>(span_lo + span * t / team);
      const int node_hi = static_cast<int>(span_lo + span * (t + 1) / team);
      for (int i = 0; i < n; i++)
        add_element(first + i, nodes_per_element, count, &mats[static_cast<size_t>(i) * count],
                    values, row_len, row_start, cols, node_lo, node_hi);
    }
    for (int i = 0; i < n; i++) printf("    k=%d/%d\r", first + i, element_num);
  }
  printf("\n");
}

}  // namespace quarzel
