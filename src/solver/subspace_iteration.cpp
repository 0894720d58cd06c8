#include "solver/subspace_iteration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/model_store.h"
#include "model/report.h"
#include "model/settings.h"
#include "solver/eigen_common.h"
#include "solver/sturm_check.h"
#include "solver/wall_clock.h"

namespace quarzel {

namespace {

// The estimates whose relative change decides convergence: the requested ones, without the six
// rigid-body estimates of a free model. A free model asking for six modes or fewer has no elastic
// request; its first elastic estimate (vector 6, always iterated) is watched instead, so that the
// run stops on a settled spectrum rather than on an empty measure.
void convergence_range(int requested, bool free_model, int& lo, int& hi) {
  // A free model asking for 10 modes watches 6 to 9; one asking for 3 gets hi = 2, raised to 6.
  lo = free_model ? 6 : 0;
  hi = requested - 1;
  if (hi < lo) hi = lo;
}

// The Sturm count of the shifted factor says how many modes lie below the shift: when the
// vectors hold that many, none was missed. When they hold fewer (a shift far above the lowest
// modes), the count of a factor shifted just above the highest requested frequency decides:
// every mode below it must be among the vectors.
bool no_mode_missed(const CompressedRows& rows, const std::vector<double>& K,
                    const std::vector<double>& M, const std::vector<double>& f, int requested,
                    double sigma, DirectFactor& fac, const AnalysisProgress* progress) {
  if (subspace_modes_below_shift_found(fac.negative_pivots, f, sigma, false)) return true;
  std::vector<double> lowest = f;
  std::sort(lowest.begin(), lowest.end());
  const double top = std::pow(2.0 * EIGEN_PI * lowest[requested - 1], 2) * (1.0 + 1e-6);
  std::printf("Sturm check above the highest requested mode\n");
  return factor_shifted(rows, K, M, top, true, fac, progress) &&
         subspace_modes_below_shift_found(fac.negative_pivots, f, top, true);
}

}  // namespace

EigenModes subspace_iteration(const CompressedRows& rows, const std::vector<double>& K,
                              const std::vector<double>& M, const std::vector<int>& free_list,
                              double sigma0, const AnalysisProgress* progress,
                              const RankAssembly& assembly) {
  EigenModes out;
  const int requested = mode_num;
  const int q = requested + 6;
  const int n = fn;
  if (requested < 1 || q > n) {
    report_error(
        "Error: subspace iteration of %d modes needs %d vectors, but the model has %d free "
        "DOFs\n",
        requested, q, n);
    return out;
  }
  const bool free_model = bc_num == 0;
  std::vector<double> X, Xbar(static_cast<size_t>(n) * q);
  set_start_vectors(X, n, q, free_model);

  DirectFactor fac;
  fac.assembly = assembly;
  eigen_profile(rows, n, false, {1, EIGEN_SOLVES}, fac);
  double sigma = sigma0;
  if (!factor_shifted(rows, K, M, sigma, false, fac, progress)) return out;

  int lo, hi;
  convergence_range(requested, free_model, lo, hi);
  std::vector<double> f(q, 0.0), f_prev(q, 0.0), r(q, 0.0), kd, md;
  const int limit = std::max(iteration, 1);
  int it = 0;
  for (it = 0; it < limit; it++) {
    const WallClock clock;
    report_progress(progress, eigen_iteration_phase(it).c_str(), static_cast<double>(it) / limit);
    if (cancel_requested(progress)) return out;
    std::printf("iteration=%d\n", it);
    out.passes = it + 1;
    if (it == 5) {
      sigma = moved_shift(free_model ? f[6] : f[0], sigma, free_model);
      if (!factor_shifted(rows, K, M, sigma, true, fac, progress)) return out;
    }
    if (!solve_block(Xbar, X, q, rows, M, fac)) return out;
    gram_schmidt(q, n, X, Xbar, rows, M);
    if (!rayleigh_ritz(q, n, X, rows, K, M)) return out;
    modal_KM(kd, md, X, q, n, rows, K, M);
    if (!modal_masses_positive(md, q)) return out;
    std::printf("calculate modal K, M\n");
    for (int j = 0; j < q; j++) f[j] = rayleigh_frequency(kd[j], md[j]);
    if (it > 0) {
      for (int j = 0; j < q; j++) r[j] = std::fabs(f[j] - f_prev[j]) / f_prev[j];
      for (int j = 0; j <= q - 7; j++) std::printf("n_freq=%lf,[%lf]\n", f[j], r[j]);
      const double c = *std::max_element(r.begin() + lo, r.begin() + hi + 1);
      std::printf("convergence=%lf\n", c);
      if (it >= 6 && c < 1e-6) break;
    }
    if (it == limit - 1) break;
    f_prev = f;
    std::printf("   %lf[s]\n", clock.seconds());
  }

  if (!no_mode_missed(rows, K, M, f, requested, sigma, fac, progress)) return out;
  std::printf("iteration=%d\n", it - 1);
  std::printf("convergence=%lf\n", r[requested - 1]);
  std::printf("Subspace method completed\n");
  modal_KM(kd, md, X, requested, n, rows, K, M);
  std::printf("calculate modal K, M\n");
  out.frequency.assign(requested, 0.0);
  for (int j = 0; j < requested; j++) out.frequency[j] = rayleigh_frequency(kd[j], md[j]);
  scatter_modes(X, n, requested, free_list, out.shape);
  normalize_modes(requested, rows, M, free_list, n, out.shape, out.modal_mass);
  out.shift = sigma;
  out.ok = true;
  return out;
}

}  // namespace quarzel
