#include "analysis/static_eigen.h"

#include <cstdio>

namespace quarzel {

bool run_static_eigen() {
  std::printf("The linear static and eigen driver is not built yet.\n");
  return false;
}

}  // namespace quarzel
