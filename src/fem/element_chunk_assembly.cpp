#include "fem/element_chunk_assembly.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// Elements whose matrices one thread must get before a thread more pays: a matrix takes tens of
// microseconds.
constexpr int kMatrixGrain = 8;

// Adds row block i (local node i) of the matrices of element e. The three rows of a node hold
// the same column list and the three columns of a node are consecutive, so one search per node
// pair serves nine entries.
void add_element_rows(int e, int i, int npe, int count, const double* const* mats,
                      double* const* values, const int* row_len, const int* row_start,
                      const int* cols) {
  const int* nodes = &ele_node[static_cast<size_t>(e) * npe];
  const int ld = 3 * npe;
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

// The (element, local node) pairs of elements first ... first + n - 1 by ranges of nodes: range r
// holds the nodes span_lo + span * r / ranges up to the next, its pairs in element order at
// at[start[r] ... start[r + 1] - 1], element in the high bits.
struct NodeRanges {
  std::vector<int> start;
  std::vector<long long> at;
};

NodeRanges node_ranges(int first, int n, int npe, long long span_lo, long long span, int ranges) {
  NodeRanges r;
  r.start.assign(ranges + 1, 0);
  const int* nodes = &ele_node[static_cast<size_t>(first) * npe];
  const auto range_of = [&](int node) {
    return static_cast<int>(((node - 1 - span_lo) * ranges) / span);
  };
  for (long long k = 0; k < static_cast<long long>(n) * npe; k++) r.start[range_of(nodes[k]) + 1]++;
  for (int q = 0; q < ranges; q++) r.start[q + 1] += r.start[q];
  r.at.resize(static_cast<size_t>(n) * npe);
  std::vector<int> fill(r.start.begin(), r.start.end() - 1);
  for (int e = 0; e < n; e++)
    for (int i = 0; i < npe; i++)
      r.at[fill[range_of(nodes[static_cast<size_t>(e) * npe + i])]++] =
          (static_cast<long long>(e) << 8) | i;
  return r;
}

}  // namespace

void assemble_element_matrices(int nodes_per_element, int count, const ElementMatrixFill& fill,
                               double* const* values, const int* row_len, const int* row_start,
                               const int* cols) {
  const int npe = nodes_per_element;
  const int threads = loop_threads(element_num, kMatrixGrain);
  // No larger than the mesh: a small mesh on many threads allocates only what it uses.
  const int chunk = std::max(1, std::min(512 * threads, element_num));
  const size_t size = static_cast<size_t>(3 * npe) * 3 * npe;
  std::vector<double> buffer(static_cast<size_t>(chunk) * count * size);
  // mats[i * count + k]: matrix k of the i-th element of the chunk.
  std::vector<double*> mats(static_cast<size_t>(chunk) * count);
  for (size_t s = 0; s < mats.size(); s++) mats[s] = buffer.data() + s * size;
  for (int first = 0; first < element_num; first += chunk) {
    const int n = std::min(chunk, element_num - first);
    parallel_for(n, 8, threads, [&](long long i) {
      double* const* m = &mats[static_cast<size_t>(i) * count];
      for (int k = 0; k < count; k++) std::fill(m[k], m[k] + size, 0.0);
      fill(first + static_cast<int>(i), m);
    });
    // The chunk's nodes span [span_lo, span_hi), cut into ranges the threads take.
    const int* chunk_nodes = &ele_node[static_cast<size_t>(first) * npe];
    const auto [lo, hi] =
        std::minmax_element(chunk_nodes, chunk_nodes + static_cast<size_t>(n) * npe);
    const long long span_lo = *lo - 1, span = *hi - *lo + 1;
    const int ranges = static_cast<int>(std::min<long long>(8LL * threads, span));
    const NodeRanges by_range = node_ranges(first, n, npe, span_lo, span, ranges);
    parallel_for(ranges, 1, threads, [&](long long r) {
      for (int k = by_range.start[r]; k < by_range.start[r + 1]; k++) {
        const int i = static_cast<int>(by_range.at[k] >> 8);
        add_element_rows(first + i, static_cast<int>(by_range.at[k] & 255), npe, count,
                         &mats[static_cast<size_t>(i) * count], values, row_len, row_start, cols);
      }
    });
    for (int i = 0; i < n; i++) printf("    k=%d/%d\r", first + i, element_num);
  }
  printf("\n");
}

}  // namespace quarzel
