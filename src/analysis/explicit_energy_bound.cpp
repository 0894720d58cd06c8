/*
 * Keeps a running energy account of an explicit run and tests the kinetic energy against it.
 * start_energy_bound opens the account, add_step_work adds a step's work, and energy_within_bound
 * compares, so a step's work must be added before its check.
 */
#include "analysis/explicit_energy_bound.h"

#include <algorithm>
#include <cmath>

#include "analysis/ordered_sums.h"

namespace quarzel {

double kinetic_energy(const std::vector<double>& m, const std::vector<double>& v) {
  const auto sum = ordered_sums<1>(static_cast<long long>(v.size()),
                                   [&](long long i, auto& acc) { acc[0] += m[i] * v[i] * v[i]; });
  return 0.5 * sum[0];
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
  const bool prescribed = !v_free.empty();
  const auto sum = ordered_sums<2>(static_cast<long long>(du.size()), [&](long long i, auto& acc) {
    double w = F[i] * du[i];
    // With m = 2, v_free = 1 and v = 3 the reaction adds 2 * 2 * 3 = 12.
    if (prescribed && v_free[i] != v[i]) w += m[i] * (v[i] - v_free[i]) * v[i];
    acc[0] += w;
    acc[1] += std::fabs(w);
  });
  e.supplied += sum[0];
  e.throughput += sum[1];
}

bool energy_within_bound(EnergyBound& e, const std::vector<double>& m,
                         const std::vector<double>& v) {
  e.kinetic = kinetic_energy(m, v);
  // Net work can be negative: supplied -2 with throughput 50 gives a bound of 5e-5.
  const double bound = std::max(e.supplied, 0.0) + 1e-6 * e.throughput;
  return !(e.kinetic > kEnergyGrowthLimit * bound);
}

}  // namespace quarzel
