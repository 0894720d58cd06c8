// How many threads a parallel loop gets, and how it hands out its items: the one pool of worker
// threads every parallel loop of the program runs on.
#pragma once

#include <algorithm>

namespace quarzel {

// Items of a kind of loop that one thread must get before one thread more pays for its start and
// its wait at the loop's end: some 50 to 200 microseconds of one core's work. bench_loop_grain
// (bench/analysis/loop_grain.cpp) prints the time of each kind per item (a loaded 15-core
// machine: 0.2 ns an array entry, 17 ns a node, 430 ns a plastic hexahedron) and of an empty
// loop (2 to 4 microseconds once the workers sleep). A small model runs thousands of steps of
// short loops, where threads beyond that only wait at every loop's end.
enum LoopGrain : int {
  kValueGrain = 65536,  // a few operations on each entry of an array (DOFs, stress components)
  kNodeGrain = 2048,    // a node's sum over its elements, its wall or contact test
  kElementGrain = 512,  // an element's stress update and internal force
  kContactGrain = 256,  // a contact node's search for the face it touches (0.3 to 0.5 us)
};

// When positive, the grain of every loop instead of its own: tests run small models on several
// threads with it.
extern int loop_grain;

// N_THREADS, but at most one thread per grain items. The loops give the same bits for any
// thread count.
int loop_threads(long long items, int grain = kNodeGrain);

// N_THREADS, but at most one thread per `grain` units of work (flops, bytes: whatever `work`
// counts), and none beyond `items`.
int work_threads(double work, double grain, long long items);

// Chunk of the dynamic schedule: about eight a thread, so that the others take the share of a
// thread that starts late or loses its core to another program.
int loop_chunk(long long items, int threads);

// Runs run(body, lo, hi) over chunks [lo, hi) of [0, items) on up to `threads` threads: the
// calling thread and the workers of a pool of the process that come for work while there is
// some. The loop ends when every chunk is done, whether or not every worker came: a worker that
// another program keeps off its core leaves its share to the others and holds up the loop only
// while it computes a chunk it took. Runs serially on the calling thread when another loop is
// running, also when it is called from within a chunk of a loop. The workers run every OpenMP
// region and BLAS call of a chunk on themselves alone.
using ChunkRun = void (*)(const void* body, long long lo, long long hi);
void run_in_chunks(long long items, long long chunk, int threads, ChunkRun run, const void* body);

// Whether the calling thread is computing a chunk of a loop of the pool.
bool in_parallel_loop();

// body(lo, hi) for the chunks [lo, hi) of [0, items), `chunk` items each, on up to `threads`
// threads. A chunk must write only its own outputs, so that the result does not depend on the
// schedule.
template <class Body>
void parallel_chunks(long long items, long long chunk, int threads, const Body& body) {
  if (items <= 0) return;
  const long long chunks = (items + chunk - 1) / chunk;
  if (threads <= 1 || chunks <= 1) {
    body(0LL, items);
    return;
  }
  run_in_chunks(
      items, chunk, static_cast<int>(std::min<long long>(threads, chunks)),
      [](const void* b, long long lo, long long hi) { (*static_cast<const Body*>(b))(lo, hi); },
      &body);
}

// body(i) for every i < items on `threads` threads, a chunk of `chunk` items at a time.
template <class Body>
void parallel_for(long long items, long long chunk, int threads, const Body& body) {
  parallel_chunks(items, chunk, threads, [&](long long lo, long long hi) {
    for (long long i = lo; i < hi; i++) body(i);
  });
}

// body(i) for every i < items, on loop_threads(items, grain) threads in dynamic chunks. Each i
// must write only its own outputs, so that the result does not depend on the schedule.
template <class Body>
void parallel_items(long long items, int grain, const Body& body) {
  const int threads = loop_threads(items, grain);
  parallel_for(items, loop_chunk(items, threads), threads, body);
}

}  // namespace quarzel
