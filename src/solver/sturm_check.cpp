/*
 * Compares the number of modes that a factor's negative pivots put below the shift with the number
 * a solver delivered. The pivot count enters as `below`; each solver's counter turns its own
 * output into lambda, counts, and ends in one shared comparison. A separate helper moves a shift
 * that lies too close to a Ritz value.
 */
#include "solver/sturm_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/report.h"
#include "solver/eigen_common.h"

namespace quarzel {

namespace {

constexpr double kFoundTolerance = 1e-4;
constexpr double kSameModeTolerance = 1e-6;

bool enough_found(int below, int found, double sigma, const char* method) {
  if (found >= below) return true;
  report_error(
      "Error: the shifted factor has %d modes below the shift frequency %e[Hz], but %s "
      "found %d of them: %d modes were missed. Lower C_EIGEN_SHIFT in setting/setting.txt; the "
      "eigen analysis stops\n",
      below, std::sqrt(sigma) / (2.0 * EIGEN_PI), method, found, below - found);
  return false;
}

}  // namespace

int negative_pivot_count(const std::vector<double>& D) {
  return static_cast<int>(std::count_if(D.begin(), D.end(), [](double d) { return d < 0.0; }));
}

bool modes_below_shift_found(int below, const std::vector<double>& theta,
                             const std::vector<double>& residual, double sigma,
                             double lambda_floor) {
  int found = 0;
  for (std::size_t i = 0; i < theta.size(); i++) {
    // The negated test also skips NaN, and no zero theta reaches the divisions.
    if (!(theta[i] < 0.0)) continue;
    const double lambda = sigma + 1.0 / theta[i];
    // Since lambda - sigma = 1 / theta, an error in theta grows by 1 / theta^2: theta = -0.01 with
    // residual 1e-6 gives 0.01, which passes at lambda = 1000 (limit 0.1).
    const double error = residual[i] / (theta[i] * theta[i]);
    if (error <= kFoundTolerance * std::max(std::fabs(lambda), lambda_floor)) found++;
  }
  return enough_found(below, found, sigma, "the Lanczos method");
}

bool subspace_modes_below_shift_found(int below, const std::vector<double>& f, double sigma,
                                      bool report) {
  int found = 0;
  for (double fj : f) {
    const double lambda = std::pow(2.0 * EIGEN_PI * fj, 2);
    if (lambda < sigma * (1.0 + kSameModeTolerance)) found++;
  }
  // Without `report` a shortfall stays silent, so the caller can try another shift.
  return report ? enough_found(below, found, sigma, "subspace iteration") : found >= below;
}

double shift_clear_of_modes(const std::vector<double>& lambda, double sigma) {
  double lowest_close = INFINITY;
  for (double l : lambda)
    if (std::fabs(l - sigma) < kShiftClearance * std::fabs(sigma))
      lowest_close = std::min(lowest_close, l);
  // For sigma = 100 and lambdas 95 and 105, both are close and the result is 47.5. With sigma = 0
  // the strict test matches nothing and sigma is returned.
  return std::isfinite(lowest_close) ? 0.5 * lowest_close : sigma;
}

}  // namespace quarzel
