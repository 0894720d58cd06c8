/*
 * Builds one zxz rotation matrix from three angles and applies it to vectors in place;
 * euler_rotate chains both steps for a single vector.
 */
#include "model/euler_rotate.h"

#include <cmath>

namespace quarzel {

void euler_matrix(const double a[3], double R[3][3]) {
  const double c1 = std::cos(a[0]), s1 = std::sin(a[0]);
  const double c2 = std::cos(a[1]), s2 = std::sin(a[1]);
  const double c3 = std::cos(a[2]), s3 = std::sin(a[2]);
  R[0][0] = c1 * c3 - c2 * s1 * s3;
  R[0][1] = -c1 * s3 - c2 * s1 * c3;
  R[0][2] = s1 * s2;
  R[1][0] = s1 * c3 + c1 * c2 * s3;
  R[1][1] = c1 * c2 * c3 - s1 * s3;
  R[1][2] = -c1 * s2;
  R[2][0] = s2 * s3;
  R[2][1] = s2 * c3;
  R[2][2] = c2;
}

void rotate_by(const double R[3][3], double v[3]) {
  // The components are copied first because v is overwritten row by row; without that, row 1 would
  // read the already rotated x.
  const double x = v[0], y = v[1], z = v[2];
  for (int r = 0; r < 3; ++r) v[r] = R[r][0] * x + R[r][1] * y + R[r][2] * z;
}

void euler_rotate(const double a[3], double v[3]) {
  double R[3][3];
  euler_matrix(a, R);
  rotate_by(R, v);
}

}  // namespace quarzel
