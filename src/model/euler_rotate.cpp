#include "model/euler_rotate.h"

#include <cmath>

namespace quarzel {

void euler_rotate(const double a[3], double v[3]) {
  const double c1 = std::cos(a[0]), s1 = std::sin(a[0]);
  const double c2 = std::cos(a[1]), s2 = std::sin(a[1]);
  const double c3 = std::cos(a[2]), s3 = std::sin(a[2]);
  const double x = v[0], y = v[1], z = v[2];
  v[0] = (c1 * c3 - c2 * s1 * s3) * x + (-c1 * s3 - c2 * s1 * c3) * y + s1 * s2 * z;
  v[1] = (s1 * c3 + c1 * c2 * s3) * x + (c1 * c2 * c3 - s1 * s3) * y - c1 * s2 * z;
  v[2] = s2 * s3 * x + s2 * c3 * y + c2 * z;
}

}  // namespace quarzel
