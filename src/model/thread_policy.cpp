#include "model/thread_policy.h"

#include <alloca.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace quarzel {

int affinity_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

namespace {

constexpr const char* kPolicy[] = {"GOMP_SPINCOUNT=3000", "OMP_PROC_BIND=false"};
constexpr int kPolicySize = sizeof kPolicy / sizeof kPolicy[0];
static_assert(std::string_view(kPolicy[0]).substr(15) == kIdleSpins);

// The variable the entry "NAME=value" of an environment sets is one the policy decides.
bool decides(const char* entry) {
  for (const char* name : {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT=", "OMP_PROC_BIND="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

// The environment sets exactly the policy's variables as the policy does.
bool has_policy(char** env) {
  int matched = 0;
  for (char** e = env; *e != nullptr; e++) {
    if (!decides(*e)) continue;
    bool ours = false;
    for (const char* p : kPolicy) ours |= std::strcmp(*e, p) == 0;
    if (!ours) return false;
    matched++;
  }
  return matched == kPolicySize;
}

// The OpenMP runtime (libgomp) reads how its idle threads wait once, as it is loaded, from the
// environment. Left to its defaults, idle threads spin for milliseconds after every parallel
// loop (and the BLAS and CHOLMOD teams, which run on the same pool, after every call), so that
// on a desktop where another program keeps a core busy the scheduler finds no idle core to move
// a late thread to, and a thread bound to a place could not move at all. The process runs with
// its own policy, whatever the user's environment says: unbound threads and a bounded spin,
// then sleep. The runtime is loaded before any code of the program runs, and the C library's
// start-up puts back the environment it was given, so a process whose environment differs
// starts itself again with the policy set; this runs before that start-up, so it reads the
// environment it is handed and builds the new one on the stack. (valgrind does not follow the
// new start unless told: run it with GOMP_SPINCOUNT=3000 OMP_PROC_BIND=false set and
// OMP_WAIT_POLICY unset.)
void run_with_openmp_wait_policy(int, char** argv, char** env) {
  if (env == nullptr || has_policy(env)) return;
  int count = 0;
  while (env[count] != nullptr) count++;
  char** next = static_cast<char**>(alloca((count + kPolicySize + 1) * sizeof(char*)));
  int n = 0;
  for (int i = 0; i < count; i++)
    if (!decides(env[i])) next[n++] = env[i];
  for (const char* p : kPolicy) next[n++] = const_cast<char*>(p);
  next[n] = nullptr;
  execve("/proc/self/exe", argv, next);  // returns only on failure: the run goes on as it is
}

// Functions in an executable's .preinit_array run before any shared library's constructors;
// this object is linked into every program (see CMakeLists.txt).
[[gnu::used,
  gnu::section(".preinit_array")]] void (*wait_policy_entry)(int, char**,
                                                             char**) = run_with_openmp_wait_policy;

}  // namespace

}  // namespace quarzel

// Referenced by the linker option of the model library, so that every program links this object.
extern "C" const int quarzel_thread_policy_linked = 1;
