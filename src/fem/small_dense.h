// Small dense helpers shared by the element routines: D of a material, B^T D B products, the
// strain-displacement columns of one shape function, 3 x 3 inverses and inverses by LU.
#pragma once

#include <tnt_array2d.h>
#include <jama_lu.h>

#include "fem/cofactors3.h"
#include "fem/dmat.h"

namespace quarzel {

// D of material m as a plain 6 x 6 array.
inline void material_D(const DmatTable& Dmat, int m, double D[6][6]) {
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) D[i][j] = Dmat[i][j][m];
}

// Columns 3i, 3i+1, 3i+2 of B for a shape function with Cartesian derivatives g
// (strain order x, y, z, xy, yz, zx, engineering shear).
inline void set_B_columns(TNT::Array2D<double>& B, int i, const double g[3]) {
  const int c = 3 * i;
  B[0][c] = g[0];
  B[1][c + 1] = g[1];
  B[2][c + 2] = g[2];
  B[3][c] = g[1];
  B[3][c + 1] = g[0];
  B[4][c + 1] = g[2];
  B[4][c + 2] = g[1];
  B[5][c] = g[2];
  B[5][c + 2] = g[0];
}

// Upper block triangle of K += w * B^T D B for B built from the Cartesian gradients g[i] of
// `count` shape functions (K row-major with leading dimension ld, function i at rows and columns
// 3i .. 3i+2): only the 3 x 3 blocks (i, j) with i <= j are added, skipping the zeros of B;
// mirror_upper_blocks completes the symmetric matrix once all points are added. With
// first_column > 0 only the block columns j >= first_column are added.
inline void add_gradient_BtDB(double* K, int ld, int count, const double (*g)[3],
                              const double D[6][6], double w, int first_column = 0) {
  // Rows of B holding each displacement component a, and which gradient entry sits there.
  static const int row_of[3][3] = {{0, 3, 5}, {1, 3, 4}, {2, 4, 5}};
  static const int grad_of[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
  for (int j = first_column; j < count; j++) {
    double DB[6][3];  // w D B_j
    for (int b = 0; b < 3; b++)
      for (int r = 0; r < 6; r++) {
        double v = 0.0;
        for (int t = 0; t < 3; t++) v += D[r][row_of[b][t]] * g[j][grad_of[b][t]];
        DB[r][b] = v * w;
      }
    for (int i = 0; i <= j; i++)
      for (int a = 0; a < 3; a++) {
        double* row = K + static_cast<size_t>(3 * i + a) * ld + 3 * j;
        for (int b = 0; b < 3; b++) {
          double v = 0.0;
          for (int t = 0; t < 3; t++) v += g[i][grad_of[a][t]] * DB[row_of[a][t]][b];
          row[b] += v;
        }
      }
  }
}

// Copies the blocks (i, j), i < j, into (j, i) transposed; the diagonal blocks are full already.
inline void mirror_upper_blocks(double* K, int ld, int count) {
  for (int i = 0; i < count; i++)
    for (int j = i + 1; j < count; j++)
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++)
          K[static_cast<size_t>(3 * j + b) * ld + 3 * i + a] =
              K[static_cast<size_t>(3 * i + a) * ld + 3 * j + b];
}

// inv = J^-1 = adj(J) / det J for a 3 x 3 matrix; returns det J (inv undefined when it is 0).
inline double invert3(const double J[3][3], double inv[3][3]) {
  double C[3][3];
  const double det = cofactors3(J, C);
  if (det == 0.0) return det;
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) inv[b][a] = C[a][b] / det;
  return det;
}

// inverse = A^-1 by an LU decomposition with partial pivoting solved against the identity;
// false (inverse untouched) when A is singular.
inline bool invert_by_lu(const TNT::Array2D<double>& A, TNT::Array2D<double>& inverse) {
  const int n = A.dim1();
  JAMA::LU<double> lu(A);
  if (!lu.isNonsingular()) return false;
  TNT::Array2D<double> identity(n, n, 0.0);
  for (int i = 0; i < n; i++) identity[i][i] = 1.0;
  inverse = lu.solve(identity);
  return true;
}

}  // namespace quarzel
