// Loads the module that links the Gmsh library the first time a file needs it: from the folder
// of the running program, else from the build folder it was made in.
#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

#include "model/gmsh_mesh.h"

#ifndef QUARZEL_GMSH_MODULE_DIR
#define QUARZEL_GMSH_MODULE_DIR ""
#endif

namespace quarzel {

namespace {

// The name is joined to each folder in load_module, so dlopen gets a path with a slash and does
// not search the system's library folders.
constexpr const char* kModuleFile = "libquarzel_gmsh.so";

std::string program_folder() {
  char path[4096];
  // readlink writes no terminating zero, so the string is built from the returned length n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.find_last_of('/');
  // "/opt/app/bin/run" gives "/opt/app/bin"; a program directly under "/" gives an empty string,
  // which load_module skips.
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

struct LoadedModule {
  const GmshModule* module = nullptr;
  std::string error;
};

LoadedModule load_module() {
  LoadedModule loaded;
  std::string reasons;
  for (const std::string& folder : {program_folder(), std::string(QUARZEL_GMSH_MODULE_DIR)}) {
    if (folder.empty()) continue;
    const std::string path = folder + "/" + kModuleFile;
    // RTLD_NOW resolves the functions here, so a missing one is reported as a reason instead of
    // failing in a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      reasons += std::string(reasons.empty() ? "" : "; ") + (why ? why : path);
      continue;
    }
    auto entry = reinterpret_cast<GmshModuleEntry>(dlsym(handle, "quarzel_gmsh_module"));
    const GmshModule* module = entry ? entry() : nullptr;
    if (module && module->version == kGmshModuleVersion) {
      // The handle stays open, because module points into the loaded library.
      loaded.module = module;
      return loaded;
    }
    dlclose(handle);
    reasons += std::string(reasons.empty() ? "" : "; ") + path + " is not this program's module";
  }
  loaded.error = "the Gmsh module " + std::string(kModuleFile) + " cannot be loaded (" +
                 (reasons.empty() ? "no folder to look in" : reasons) + ")";
  return loaded;
}

}  // namespace

bool gmsh_read(const GmshRequest& request, GmshMesh& mesh) {
  static std::once_flag once;
  static LoadedModule loaded;
  // The outcome, a failure included, is kept for later calls, and threads arriving during the
  // first load wait for it.
  std::call_once(once, [] { loaded = load_module(); });
  if (!loaded.module) {
    mesh = GmshMesh{};
    mesh.error = loaded.error;
    return false;
  }
  return loaded.module->read(request, mesh);
}

}  // namespace quarzel
