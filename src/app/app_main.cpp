#include "app/app_main.h"

#include <cstdio>

namespace quarzel {

int app_main(int, char**) {
  std::printf("The window is not built yet.\n");
  return 1;
}

}  // namespace quarzel
