#include "analysis/nonlinear_static.h"

#include <cstdio>

namespace quarzel {

bool nonlinear_static() {
  std::printf("The nonlinear static driver is not built yet.\n");
  return false;
}

}  // namespace quarzel
