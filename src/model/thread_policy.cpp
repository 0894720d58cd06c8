#include "model/thread_policy.h"

#include <sched.h>

#include <cstdlib>

namespace quarzel {

int affinity_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

namespace {

// The OpenMP runtime (libgomp) reads how its idle threads wait once, as it is loaded, from the
// environment: the process sets its own policy there before that, whatever the user's
// environment says. Left to the runtime's defaults, idle threads spin for milliseconds after
// every parallel loop (and the BLAS and CHOLMOD teams, which run on the same pool, after every
// call), so that on a desktop where another program keeps a core busy the scheduler finds no
// idle core to move a late thread to, and a thread bound to a place could not move at all.
// Unbound threads and a bounded spin then sleep let it do so.
void set_openmp_wait_policy(int, char**, char**) {
  unsetenv("OMP_WAIT_POLICY");
  setenv("GOMP_SPINCOUNT", kIdleSpins, 1);
  setenv("OMP_PROC_BIND", "false", 1);
}

// Functions in an executable's .preinit_array run before the constructors of the shared
// libraries it loads; this object is linked into every program (see CMakeLists.txt).
[[gnu::used,
  gnu::section(".preinit_array")]] void (*wait_policy_entry)(int, char**,
                                                             char**) = set_openmp_wait_policy;

}  // namespace

}  // namespace quarzel

// Referenced by the linker option of the model library, so that every program links this object.
extern "C" const int quarzel_thread_policy_linked = 1;
