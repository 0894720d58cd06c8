/*
 * Sums forces with their moments about the origin, each the cross product x by f.
 */
#include "model/reaction_results.h"

namespace quarzel {

void ForceResultant::add(const double f[3], const double x[3]) {
  for (int k = 0; k < 3; k++) force[k] += f[k];
  moment[0] += x[1] * f[2] - x[2] * f[1];
  moment[1] += x[2] * f[0] - x[0] * f[2];
  moment[2] += x[0] * f[1] - x[1] * f[0];
}

}  // namespace quarzel
