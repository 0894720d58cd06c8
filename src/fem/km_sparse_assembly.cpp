/*
 * Computes stiffness and mass of each element and hands them to the shared assembler that sums
 * them into the sparse value arrays. A callback runs per element: it gathers coordinates and
 * material, picks the formulation from the global element type, then flattens both results for the
 * assembler. Problem elements are reported by number but do not stop the run.
 */
#include <chrono>
#include <cstdio>

#include "fem/element_chunk_assembly.h"
#include "fem/element_coordinates.h"
#include "fem/element_matrices.h"
#include "fem/small_dense.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

void element_KM(int e, const double* xyz, const DmatTable& Dmat, TNT::Array2D<double>& K,
                TNT::Array2D<double>& M) {
  // Ten rows fit the largest element; the four-node tetrahedron reads only the first four.
  double X[10][3];
  element_coordinates(e, xyz, X);
  const int m = element_material(e);
  double D[6][6];
  material_D(Dmat, m, D);
  // With no material table the density is 0, which makes the tetrahedral mass matrices zero.
  const double density = material.empty() ? 0.0 : material[m].p;
  const char* name = element_type == ElementType::hexa8 ? "hexahedron" : "tetrahedron";
  ElementShape shape;
  switch (element_type) {
    case ElementType::tetra4:
      shape = tetra4_KM(X, D, density, K, M);
      break;
    case ElementType::tetra10:
      shape = tetra10_KM(X, D, density, K, M);
      break;
    default:
      shape = hexa8_KM(X, D, density, K, M);
      break;
  }
  // Only a message: K and M go on to assembly as computed.
  if (shape.folded)
    report_warning(
        "Warning: element %d: the Jacobian changes sign inside the %s; its matrices are not "
        "reliable\n",
        e + 1, name);
  // A degenerate ten-node tetrahedron comes back with K and M full of NaN, and these values are
  // passed on as they are.
  if (shape.degenerate)
    std::printf(element_type == ElementType::hexa8
                    ? "element %d: degenerate hexahedron (zero Jacobian)\n"
                    : "element %d: degenerate tetrahedron (zero volume)\n",
                e + 1);
}

// Element matrices are computed in parallel and added in element order into every entry
// (assemble_element_matrices), whatever the number of threads.
void calculate_KM_sparse(const int* row_len, const int* row_start, const int* cols,
                         double* K_values, double* M_values, const DmatTable& Dmat,
                         int nodes_per_element) {
  const auto start = std::chrono::steady_clock::now();
  const int size = 3 * nodes_per_element;
  double* values[2] = {K_values, M_values};
  // The 2 is the number of matrices per element; mats and values must keep the same order,
  // stiffness first and mass second.
  assemble_element_matrices(
      nodes_per_element, 2,
      [&](int e, double* const* mats) {
        // Each thread owns its pair, since elements are computed concurrently and TNT arrays share
        // storage by reference.
        thread_local TNT::Array2D<double> K, M;
        element_KM(e, node_xyz.data(), Dmat, K, M);
        for (int r = 0; r < size; r++)
          for (int c = 0; c < size; c++) {
            // Row-major storage: with size 12, entry (1, 2) lands at index 14.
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
