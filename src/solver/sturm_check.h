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

}  // namespace quarzel
