// How the process runs its threads: the cores it may use and how its idle OpenMP threads wait.
#pragma once

namespace quarzel {

// Cores in the calling thread's CPU affinity (at least 1): what `N_THREADS MAX` takes. Read at
// the call, so a process started under taskset, a container's CPU set or a later change of its
// affinity counts only the cores it may run on.
int affinity_cores();

// Spins an idle thread of the OpenMP pool makes before it sleeps until it is woken
// (GOMP_SPINCOUNT): about 65 microseconds at the 22 ns a spin takes on a current x86 core, which
// bridges the serial stretches between the parallel loops of one step, while a thread that has
// nothing to do for longer gives its core back to the other programs of the desktop.
constexpr const char* kIdleSpins = "3000";
constexpr int kIdleSpinCount = 3000;

}  // namespace quarzel
