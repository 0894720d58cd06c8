#include "analysis/eigen_stage.h"

#include <cstdio>

namespace quarzel {

bool run_eigen_stage(const CompressedRows&, const std::vector<double>&, const std::vector<double>&,
                     const std::vector<int>&) {
  std::printf("Eigen Analysis Start\n");
  std::printf("The eigen solvers are not built yet.\n");
  return false;
}

}  // namespace quarzel
