// Parallel assembly of element matrices into compressed rows whose sums do not depend on the
// number of threads.
#pragma once

#include <functional>

namespace quarzel {

// Fills the `count` dense element matrices of element e (3 npe x 3 npe each, row-major,
// node-major DOFs) at mats[0 .. count-1]; they are zeroed before the call.
using ElementMatrixFill = std::function<void(int e, double* const* mats)>;

// values[k] (entries of the compressed rows row_len, row_start, cols over the unsupported DOFs)
// += matrix k of every element, for k < count. Element matrices are formed in parallel a chunk
// at a time; then the chunk's rows are cut into ranges of nodes that the threads take, each
// adding the chunk's elements in element order into its rows, so every entry receives its terms
// in the order of a serial element loop. Prints the "    k=%d/%d\r" counter and a line end.
void assemble_element_matrices(int nodes_per_element, int count, const ElementMatrixFill& fill,
                               double* const* values, const int* row_len, const int* row_start,
                               const int* cols);

}  // namespace quarzel
