#include "model/model_reader.h"

#include <cstdio>

namespace quarzel {

bool load_model() {
  std::printf("The model file reader is not built yet.\n");
  return false;
}

}  // namespace quarzel
