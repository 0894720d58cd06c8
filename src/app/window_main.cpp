#include "app/window_main.h"

#include <cstdio>

namespace quarzel {

int run_window(int, char**, const char*) {
  std::printf("The window is not built yet.\n");
  return 1;
}

bool render_snapshot(int, char**, const char*) {
  std::printf("The snapshot renderer is not built yet.\n");
  return false;
}

}  // namespace quarzel
