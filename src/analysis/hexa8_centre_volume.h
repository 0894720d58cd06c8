// The volume of the trilinear hexahedron and its gradient by the node coordinates, from the
// coefficients of its map, for one element (double) or a batch of them (a lane vector of
// doubles, each lane doing the one-element operations in the same order, so with the same bits).
#pragma once

namespace quarzel {

// eta and zeta of the local nodes 0 .. 3 (and 4 .. 7, which differ from them in xi only).
constexpr double kEta[4] = {-1, -1, 1, 1}, kZeta[4] = {1, -1, -1, 1};

// out += s (a x b).
template <class T>
[[gnu::always_inline]] inline void cross(const T a[3], const T b[3], double s, T out[3]) {
  out[0] += s * (a[1] * b[2] - a[2] * b[1]);
  out[1] += s * (a[2] * b[0] - a[0] * b[2]);
  out[2] += s * (a[0] * b[1] - a[1] * b[0]);
}

// [a b c] = a . (b x c).
template <class T>
[[gnu::always_inline]] inline T triple(const T a[3], const T b[3], const T c[3]) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// a_k = 1/8 sum_n c_kn x_n by sums s_i and differences d_i of the node pairs i, 4 + i (which
// differ in xi only); nodes 0 .. 3 have (eta, zeta) = (-, +), (-, -), (+, -), (+, +).
template <class T>
[[gnu::always_inline]] inline void gather_coordinates(const T x[8][3], T a[8][3]) {
  for (int A = 0; A < 3; A++) {
    const T s0 = x[4][A] + x[0][A], s1 = x[5][A] + x[1][A], s2 = x[6][A] + x[2][A],
            s3 = x[7][A] + x[3][A];
    const T d0 = x[4][A] - x[0][A], d1 = x[5][A] - x[1][A], d2 = x[6][A] - x[2][A],
            d3 = x[7][A] - x[3][A];
    a[0][A] = 0.125 * (s0 + s1 + s2 + s3);
    a[1][A] = 0.125 * (d0 + d1 + d2 + d3);
    a[2][A] = 0.125 * (s2 + s3 - s0 - s1);
    a[3][A] = 0.125 * (s0 + s3 - s1 - s2);
    a[4][A] = 0.125 * (d2 + d3 - d0 - d1);
    a[5][A] = 0.125 * (s1 + s3 - s0 - s2);
    a[6][A] = 0.125 * (d0 + d3 - d1 - d2);
    a[7][A] = 0.125 * (d1 + d3 - d0 - d2);
  }
}

// x = a0 + a1 xi + a2 eta + a3 zeta + a4 xi eta + a5 eta zeta + a6 zeta xi + a7 xi eta zeta;
// the integral of det J over the cube is V = 8 [a1 a2 a3] + 8/3 ([a1 a4 a6] - [a2 a4 a5] -
// [a3 a5 a6]) (triple products), and b_n = sum_k dV/da_k da_k/dx_n with da_k/dx_n = c_kn / 8.
// V is signed; a receives the map coefficients.
template <class T>
[[gnu::always_inline]] inline void centre_volume_gradient(const T x[8][3], T& V, T b[8][3],
                                                          T a[8][3]) {
  gather_coordinates(x, a);
  const double third = 8.0 / 3.0;
  V = 8.0 * triple(a[1], a[2], a[3]) +
      third * (triple(a[1], a[4], a[6]) - triple(a[2], a[4], a[5]) - triple(a[3], a[5], a[6]));
  T dV[7][3];
  for (int k = 0; k < 7; k++)
    for (int A = 0; A < 3; A++) dV[k][A] = T{};
  cross(a[2], a[3], 8.0, dV[1]);
  cross(a[4], a[6], third, dV[1]);
  cross(a[3], a[1], 8.0, dV[2]);
  cross(a[4], a[5], -third, dV[2]);
  cross(a[1], a[2], 8.0, dV[3]);
  cross(a[5], a[6], -third, dV[3]);
  cross(a[6], a[1], third, dV[4]);
  cross(a[5], a[2], -third, dV[4]);
  cross(a[4], a[2], third, dV[5]);
  cross(a[3], a[6], third, dV[5]);
  cross(a[1], a[4], third, dV[6]);
  cross(a[3], a[5], -third, dV[6]);
  // b_n = 1/8 (xi dV1 + eta dV2 + zeta dV3 + xi eta dV4 + eta zeta dV5 + zeta xi dV6) at the
  // node: e = the terms without xi, f = the factor of xi, for the (eta, zeta) of the pair.
  for (int i = 0; i < 4; i++)
    for (int A = 0; A < 3; A++) {
      const T e = kEta[i] * dV[2][A] + kZeta[i] * dV[3][A] + kEta[i] * kZeta[i] * dV[5][A];
      const T f = dV[1][A] + kEta[i] * dV[4][A] + kZeta[i] * dV[6][A];
      b[i][A] = 0.125 * (e - f);
      b[4 + i][A] = 0.125 * (e + f);
    }
}

}  // namespace quarzel
