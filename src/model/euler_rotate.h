// Rotation by three Euler angles.
#pragma once

namespace quarzel {

// v = Rz(a[0]) · Rx(a[1]) · Rz(a[2]) · v, angles in radians.
void euler_rotate(const double a[3], double v[3]);

}  // namespace quarzel
