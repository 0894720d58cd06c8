// How many threads a parallel loop of the explicit step gets, and how it hands out its items.
#pragma once

namespace quarzel {

// Items of a kind of loop that one thread must get before one thread more pays for its start and
// its wait at the loop's end: about 50 microseconds of one core's work, measured by
// bench_loop_grain (bench/analysis/loop_grain.cpp), which prints the time of each kind per item
// and of a fork and join of the team. A small model runs thousands of steps of short loops, where
// threads beyond that only wait at every loop's end (on a loaded machine, for the scheduler).
enum LoopGrain : int {
  kValueGrain = 65536,  // a few operations on each entry of an array (DOFs, stress components)
  kNodeGrain = 2048,    // a node's sum over its elements, its wall or contact test
  kElementGrain = 512,  // an element's stress update and internal force
};

// When positive, the grain of every loop instead of its own: tests run small models on several
// threads with it.
extern int loop_grain;

// N_THREADS, but at most one thread per grain items. The loops give the same bits for any
// thread count.
int loop_threads(long long items, int grain = kNodeGrain);

// Chunk of the dynamic schedule: about eight a thread, so that the others take the share of a
// thread that starts late or loses its core to another program.
int loop_chunk(long long items, int threads);

// Runs run(body, lo, hi) over chunks [lo, hi) of [0, items) on up to `threads` threads: the
// calling thread and the workers of a pool of the process that come for work while there is
// some. The loop ends when every chunk is done, whether or not every worker came: a worker that
// another program keeps off its core leaves its share to the others and holds up the loop only
// while it computes a chunk it took. Runs serially when another loop is running.
using ChunkRun = void (*)(const void* body, long long lo, long long hi);
void run_in_chunks(long long items, long long chunk, int threads, ChunkRun run, const void* body);

// body(i) for every i < items, on loop_threads(items, grain) threads in dynamic chunks. Each i
// must write only its own outputs, so that the result does not depend on the schedule.
template <class Body>
void parallel_items(long long items, int grain, const Body& body) {
  const int threads = loop_threads(items, grain);
  if (threads <= 1) {
    for (long long i = 0; i < items; i++) body(i);
    return;
  }
  run_in_chunks(
      items, loop_chunk(items, threads), threads,
      [](const void* b, long long lo, long long hi) {
        for (long long i = lo; i < hi; i++) (*static_cast<const Body*>(b))(i);
      },
      &body);
}

}  // namespace quarzel
