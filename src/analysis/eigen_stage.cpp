#include "analysis/eigen_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "model/model_store.h"
#include "model/report.h"
#include "results/result_file.h"
#include "solver/disk_check.h"
#include "solver/eigen_common.h"
#include "solver/lanczos.h"
#include "solver/skyline.h"
#include "solver/subspace_iteration.h"

namespace quarzel {

namespace {

// Moves the computed modes (frequency, modal mass, shape) into the given order, so that the
// lowest ones come first and mode_order is the identity: every reader that takes the first
// mode_num result sets, or checks that mode_order stays below mode_num, sees the requested modes.
void store_in_ascending_order(const std::vector<int>& order, std::vector<double>& modal_mass) {
  const size_t count = order.size();
  std::vector<double> freq(count), mass(count), shapes(count * fn_free);
  for (size_t k = 0; k < count; k++) {
    const int from = order[k];
    freq[k] = n_freq[from];
    mass[k] = modal_mass[from];
    std::copy(mode_vec.begin() + static_cast<size_t>(from) * fn_free,
              mode_vec.begin() + static_cast<size_t>(from + 1) * fn_free,
              shapes.begin() + k * fn_free);
  }
  n_freq.swap(freq);
  modal_mass.swap(mass);
  mode_vec.swap(shapes);
  mode_order.resize(count);
  std::iota(mode_order.begin(), mode_order.end(), 0);
}

// The factor of K - sigma M, and for the Lanczos method the mass factor of the same profile, go
// to files in log/ before any iteration.
bool eigen_files_fit_on_disk(const CompressedRows& rows) {
  SkylineProfile sky;
  skyline_profile(sky, rows, fn);
  return factor_files_fit_on_disk(factor_memory_mb(sky) *
                                  (eigen_method == EigenMethod::lanczos ? 2 : 1));
}

}  // namespace

EigenStage run_eigen_stage(const CompressedRows& rows, const std::vector<double>& K,
                           const std::vector<double>& M, const std::vector<int>& free_list,
                           const AnalysisProgress* progress, const RankAssembly& assembly) {
  std::printf("Eigen Analysis Start\n");
  const int requested = mode_num;
  const bool room = eigen_files_fit_on_disk(rows);
  EigenModes found;
  if (room && eigen_method == EigenMethod::subspace) {
    found = subspace_iteration(rows, K, M, free_list, EIGEN_START_SHIFT, progress, assembly);
  } else if (room && eigen_method == EigenMethod::lanczos) {
    found = lanczos_method(rows, K, M, free_list, EIGEN_START_SHIFT, progress, assembly);
  } else if (room) {
    report_error("Error: eigen method %d is unknown (2 subspace iteration, 3 Lanczos)\n",
                 code_number(eigen_method));
  }
  mode_num = requested;
  fn = fn_free;
  EigenStage stage;
  stage.shift = found.shift;
  stage.passes = found.passes;
  if (!found.ok) {
    if (!cancel_requested(progress)) std::printf("Eigen analysis failed: no results stored\n");
    return stage;
  }

  std::printf("Sorting Eigen Values\n");
  n_freq.swap(found.frequency);
  mode_vec.swap(found.shape);
  stage.modal_mass.swap(found.modal_mass);
  store_in_ascending_order(sorted_mode_order(n_freq), stage.modal_mass);
  stage.frequency = n_freq;
  for (int k = 1; k <= requested; k++) {
    const int mode = mode_order[k - 1];
    std::printf("index:%d,freq=%lf, modal Mass=%.5e\n", k, n_freq[mode], stage.modal_mass[mode]);
  }
  stage.ok = write_result_file();
  return stage;
}

}  // namespace quarzel
