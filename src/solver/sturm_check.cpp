#include "solver/sturm_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/report.h"
#include "solver/eigen_common.h"

namespace quarzel {

namespace {

constexpr double kFoundTolerance = 1e-4;

}  // namespace

int negative_pivot_count(const std::vector<double>& D) {
  return static_cast<int>(std::count_if(D.begin(), D.end(), [](double d) { return d < 0.0; }));
}

bool modes_below_shift_found(int below, const std::vector<double>& theta,
                             const std::vector<double>& residual, double sigma,
                             double lambda_floor) {
  int found = 0;
  for (std::size_t i = 0; i < theta.size(); i++) {
    if (!(theta[i] < 0.0)) continue;
    const double lambda = sigma + 1.0 / theta[i];
    const double error = residual[i] / (theta[i] * theta[i]);
    if (error <= kFoundTolerance * std::max(std::fabs(lambda), lambda_floor)) found++;
  }
  if (found >= below) return true;
  report_error(
      "Error: the shifted factor has %d modes below the shift frequency %e[Hz], but the "
      "Lanczos method found %d of them: %d modes were missed. Lower C_EIGEN_SHIFT in "
      "setting/setting.txt; the eigen analysis stops\n",
      below, std::sqrt(sigma) / (2.0 * EIGEN_PI), found, below - found);
  return false;
}

}  // namespace quarzel
