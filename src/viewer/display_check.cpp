/*
 * Asks the X library itself whether the display opens, loading it at run time and closing the
 * trial connection before returning.
 */
#include "viewer/display_check.h"

#include <dlfcn.h>

#include <cstdlib>

namespace quarzel {

bool x_display_reachable(std::string& why) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    why = "DISPLAY is not set";
    return false;
  }
  // Probed through the X library the GL stack already loads, without linking to it.
  void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  // Without the library nothing can be tested, so the answer stays true and why is left untouched.
  if (!lib) return true;
  using OpenDisplay = void* (*)(const char*);
  using CloseDisplay = int (*)(void*);
  const auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
  const auto close = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
  bool reachable = true;
  if (open && close) {
    // A null name makes XOpenDisplay read DISPLAY itself.
    void* display = open(nullptr);
    reachable = display != nullptr;
    if (display) close(display);
  }
  dlclose(lib);
  if (!reachable) why = std::string("cannot open display ") + name;
  return reachable;
}

}  // namespace quarzel
