// Cofactors and determinant of a 3 x 3 matrix, for one element (double) or a batch of them (a
// lane vector of doubles, each lane doing the one-element operations in the same order).
#pragma once

namespace quarzel {

// C[a][b], the cofactor of J[a][b], so that J^-1[b][a] = C[a][b] / det J; returns det J by the
// first row.
template <class T>
[[gnu::always_inline]] inline T cofactors3(const T J[3][3], T C[3][3]) {
  C[0][0] = J[1][1] * J[2][2] - J[1][2] * J[2][1];
  C[0][1] = J[1][2] * J[2][0] - J[1][0] * J[2][2];
  C[0][2] = J[1][0] * J[2][1] - J[1][1] * J[2][0];
  C[1][0] = J[0][2] * J[2][1] - J[0][1] * J[2][2];
  C[1][1] = J[0][0] * J[2][2] - J[0][2] * J[2][0];
  C[1][2] = J[0][1] * J[2][0] - J[0][0] * J[2][1];
  C[2][0] = J[0][1] * J[1][2] - J[0][2] * J[1][1];
  C[2][1] = J[0][2] * J[1][0] - J[0][0] * J[1][2];
  C[2][2] = J[0][0] * J[1][1] - J[0][1] * J[1][0];
  return J[0][0] * C[0][0] + J[0][1] * C[0][1] + J[0][2] * C[0][2];
}

}  // namespace quarzel
