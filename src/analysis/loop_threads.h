// How many threads a parallel loop of the explicit step gets.
#pragma once

namespace quarzel {

// Items (elements, nodes, DOFs) a thread of the explicit loops gets at least; 1024 unless a
// test asks for fewer to run small models on several threads.
extern int loop_grain;

// N_THREADS, but at most one thread per loop_grain items: a small model runs thousands of steps
// of short loops, and threads beyond that only wait at every barrier (on a loaded machine, for
// the scheduler). The loops give the same bits for any thread count.
int loop_threads(long long items);

}  // namespace quarzel
