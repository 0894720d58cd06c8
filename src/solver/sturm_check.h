// The Sturm check of a shift-and-invert eigen solution: the factor of K - sigma M says how many
// modes lie below the shift, and the solution must have found them all.
#pragma once

#include <vector>

namespace quarzel {

// Negative pivots of an L D L^T factor of K - sigma M: by Sylvester's law of inertia, the
// number of eigenvalues of (K, M) below sigma.
int negative_pivot_count(const std::vector<double>& D);

// theta[i] = 1 / (lambda_i - sigma) are the Ritz values of the inverted operator and residual[i]
// their residual bounds |beta_m s_mi|. A mode below the shift (theta < 0) counts as found when
// its lambda is known to 1e-4 of max(|lambda|, lambda_floor): |residual| / theta^2 bounds the
// error of lambda. True when at least `below` modes below the shift are found; otherwise prints
// how many were missed.
bool modes_below_shift_found(int below, const std::vector<double>& theta,
                             const std::vector<double>& residual, double sigma,
                             double lambda_floor);

// The same count for subspace iteration, whose converged frequencies f (Hz) are Rayleigh-Ritz
// values of K and M themselves: true when at least `below` of them lie below the shift sigma (to
// 1e-6). With report, a shortfall is printed as for the Lanczos method.
bool subspace_modes_below_shift_found(int below, const std::vector<double>& f, double sigma,
                                      bool report);

// A shift within kShiftClearance (relative) of a Ritz value lambda makes K - sigma M nearly
// singular, and the Lanczos vectors then resolve the other modes too coarsely. Returns the shift
// to use instead, half the lowest lambda that close, or sigma itself when none is.
constexpr double kShiftClearance = 0.1;
double shift_clear_of_modes(const std::vector<double>& lambda, double sigma);

}  // namespace quarzel
