// The co-rotating frame R of the one-point hexahedron's hourglass state: turning vectors into
// and out of it and turning it by a spin increment, for one element (double) or a batch of them
// (a lane vector of doubles, each lane doing the one-element operations in the same order).
#pragma once

namespace quarzel {

// out_a = R v_a (transpose: R^T v_a) for the four 3-vectors of v, R row-major.
template <class T>
[[gnu::always_inline]] inline void turn(const T R[9], const T v[12], bool transpose, T out[12]) {
  for (int a = 0; a < 4; a++)
    for (int i = 0; i < 3; i++) {
      T s = T{};
      for (int j = 0; j < 3; j++) s += (transpose ? R[3 * j + i] : R[3 * i + j]) * v[3 * a + j];
      out[3 * a + i] = s;
    }
}

// R = (I - W/2)^-1 (I + W/2) R, W the spin increment with W01 = w[0], W12 = w[1], W20 = w[2]:
// for W of the axial vector o (|o| = theta) the Cayley factor is
// I + (W + W^2 / 2) / (1 + theta^2 / 4), W^2 = o o^T - theta^2 I.
template <class T>
[[gnu::always_inline]] inline void turn_frame(const T w[3], T R[9]) {
  const T o[3] = {-w[1], -w[2], -w[0]};
  const T theta2 = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
  const T c = 1.0 / (1.0 + 0.25 * theta2);
  const T zero = T{};
  const T W[3][3] = {{zero, w[0], -w[2]}, {-w[0], zero, w[1]}, {w[2], -w[1], zero}};
  T Q[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      Q[i][j] =
          (i == j ? 1.0 : 0.0) + c * (W[i][j] + 0.5 * (o[i] * o[j] - (i == j ? theta2 : zero)));
  T old[9];
  for (int i = 0; i < 9; i++) old[i] = R[i];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      R[3 * i + j] = Q[i][0] * old[j] + Q[i][1] * old[3 + j] + Q[i][2] * old[6 + j];
}

}  // namespace quarzel
