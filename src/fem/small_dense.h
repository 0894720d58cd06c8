// Small dense helpers shared by the element routines: D of a material, B^T D B products, the
// strain-displacement rows of one shape function and inverses by LU.
#pragma once

#include <jama_lu.h>
#include <tnt_array2d.h>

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

// K += w * B^T D B.
inline void add_BtDB(TNT::Array2D<double>& K, const TNT::Array2D<double>& B, const double D[6][6],
                     double w) {
  const int n = B.dim2();
  TNT::Array2D<double> DB(6, n, 0.0);
  for (int i = 0; i < 6; i++)
    for (int k = 0; k < 6; k++) {
      if (D[i][k] == 0.0) continue;
      for (int j = 0; j < n; j++) DB[i][j] += D[i][k] * B[k][j];
    }
  for (int r = 0; r < n; r++)
    for (int k = 0; k < 6; k++) {
      const double b = B[k][r] * w;
      if (b == 0.0) continue;
      for (int s = 0; s < n; s++) K[r][s] += b * DB[k][s];
    }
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
