// Rotation by three Euler angles.
#pragma once

namespace quarzel {

// v = Rz(a[0]) · Rx(a[1]) · Rz(a[2]) · v, angles in radians.
void euler_rotate(const double a[3], double v[3]);

// The matrix R = Rz(a[0]) · Rx(a[1]) · Rz(a[2]), and v = R · v with it: rotating many vectors
// by one matrix gives the same values as euler_rotate on each of them.
void euler_matrix(const double a[3], double R[3][3]);
void rotate_by(const double R[3][3], double v[3]);

}  // namespace quarzel
