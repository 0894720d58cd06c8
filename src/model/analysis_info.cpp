#include "model/analysis_info.h"

#include <cstdio>

namespace quarzel {

bool load_analysis_info() {
  std::printf("The analysis information reader is not built yet.\n");
  return false;
}

}  // namespace quarzel
