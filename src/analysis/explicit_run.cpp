#include "analysis/explicit_run.h"

#include <cstdio>

namespace quarzel {

bool explicit_run() {
  std::printf("The explicit dynamics driver is not built yet.\n");
  return false;
}

bool explicit_setup() {
  std::printf("The explicit dynamics set-up is not built yet.\n");
  return false;
}

}  // namespace quarzel
