#include "analysis/eigen_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "model/model_store.h"
#include "results/result_file.h"
#include "solver/eigen_common.h"
#include "solver/lanczos.h"
#include "solver/subspace_iteration.h"

namespace quarzel {

namespace {

// Indices of the frequencies in ascending order; equal frequencies keep their computed order and
// a frequency that is not a number goes last.
std::vector<int> sorted_mode_order(const std::vector<double>& freq) {
  std::vector<int> order(freq.size());
  std::iota(order.begin(), order.end(), 0);
  auto key = [&](int i) {
    return std::isnan(freq[i]) ? std::numeric_limits<double>::infinity() : freq[i];
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  return order;
}

}  // namespace

bool run_eigen_stage(const CompressedRows& rows, const std::vector<double>& K,
                     const std::vector<double>& M, const std::vector<int>& free_list) {
  std::printf("Eigen Analysis Start\n");
  const int requested = mode_num;
  std::vector<double> modal_mass(std::max({iteration, mode_num, 1}), 0.0);
  bool ok = false;
  if (eigen_method == 2) {
    ok = subspace_iteration(rows, K, M, free_list, EIGEN_START_SHIFT, modal_mass);
  } else if (eigen_method == 3) {
    ok = lanczos_method(rows, K, M, free_list, EIGEN_START_SHIFT, modal_mass);
  } else {
    std::printf("Error: eigen method %d is unknown (2 subspace iteration, 3 Lanczos)\n",
                eigen_method);
  }
  mode_num = requested;
  fn = fn_free;
  if (!ok) {
    std::printf("Eigen analysis failed: no results stored\n");
    return false;
  }

  std::printf("Sorting Eigen Values\n");
  mode_order = sorted_mode_order(n_freq);
  for (int k = 1; k <= requested; k++) {
    const int mode = mode_order[k - 1];
    std::printf("index:%d,freq=%lf, modal Mass=%.5e\n", k, n_freq[mode], modal_mass[mode]);
  }
  return write_result_file();
}

}  // namespace quarzel
