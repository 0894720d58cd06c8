#include "analysis/explicit_energy_bound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quarzel {

double kinetic_energy(const std::vector<double>& m, const std::vector<double>& v) {
  double sum = 0.0;
  for (std::size_t i = 0; i < v.size(); i++) sum += m[i] * v[i] * v[i];
  return 0.5 * sum;
}

EnergyBound start_energy_bound(const std::vector<double>& m, const std::vector<double>& v) {
  EnergyBound e;
  e.kinetic = kinetic_energy(m, v);
  e.supplied = e.throughput = e.kinetic;
  return e;
}

void add_step_work(EnergyBound& e, const std::vector<double>& F, const std::vector<double>& du,
                   const std::vector<double>& m, const std::vector<double>& v,
                   const std::vector<double>& v_free) {
  double work = 0.0, magnitude = 0.0;
  for (std::size_t i = 0; i < du.size(); i++) {
    double w = F[i] * du[i];
    if (!v_free.empty() && v_free[i] != v[i]) w += m[i] * (v[i] - v_free[i]) * v[i];
    work += w;
    magnitude += std::fabs(w);
  }
  e.supplied += work;
  e.throughput += magnitude;
}

bool energy_within_bound(EnergyBound& e, const std::vector<double>& m,
                         const std::vector<double>& v) {
  e.kinetic = kinetic_energy(m, v);
  const double bound = std::max(e.supplied, 0.0) + 1e-6 * e.throughput;
  return !(e.kinetic > kEnergyGrowthLimit * bound);
}

}  // namespace quarzel
