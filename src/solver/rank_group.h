// The processes of one run: the single process of a plain start, or the ranks that mpirun (or a
// batch scheduler's srun) started. Rank 0 runs the program; the other ranks wait for its
// commands (rank_service.h). MPI starts at once under a launcher and, in a plain process, only
// when the distributed solver first needs it, so that runs without it pay nothing.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace quarzel {

// True when a launcher started this process as a rank of a parallel job (its environment says
// so).
bool launched_as_rank();

// Starts MPI when a launcher started the process; nothing otherwise.
void start_ranks(int* argc, char*** argv);

// Starts MPI as a single rank in a plain process when it is not running yet (the distributed
// solver needs it even on one process).
void ensure_ranks();

int this_rank();   // 0 before MPI starts
int rank_count();  // 1 before MPI starts

// Threads of this rank's share of the distributed work: `wanted`, capped so that the ranks on
// one machine together take no more than its cores.
int rank_threads(int wanted);

// What rank 0 asks of the others.
enum class RankOp : int { factor = 1, solve, release, end };

// One command, sent as plain bytes.
struct RankCommand {
  RankOp op = RankOp::end;
  int factor = 0;    // the factor it concerns
  int assembly = 0;  // which matrix the ranks assemble (0: rank 0 holds every entry)
  int symmetry = 1;  // 1 positive definite, 2 general symmetric
  int rows = 0;
  int columns = 0;  // right-hand sides of a solution
  int threads = 1;
  int status = 0;  // exit status, with end
  double sigma = 0.0;
  double pivot_tolerance = 0.0;
  double memory_mb = 0.0;
};

// Rank 0 sends c to every other rank (nothing on a single rank).
void send_command(const RankCommand& c);

// Ranks other than 0: the next command of rank 0. The wait sleeps between short polls, so that
// a rank waiting while rank 0 reads and meshes the model keeps no core busy.
RankCommand wait_command();

// Collective: the lowest rank whose `ok` is false, or -1 when every rank's is true.
int first_failed_rank(bool ok);

// Collective: true when `ok` is true on every rank.
inline bool all_ranks_ok(bool ok) {
  return first_failed_rank(ok) < 0;
}

// Collective: rank 0's count (every rank gets it back).
long long share_count(long long count);

// Collective: rank 0's bytes into every rank's buffer of the same size.
void share_bytes(void* data, std::size_t bytes);

// Collective: the largest of the ranks' values.
double largest_over_ranks(double value);

// Collective: rank 0's vector on every rank. False on every rank when one of them cannot hold
// it.
template <class T>
bool share_vector(std::vector<T>& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  const long long n = share_count(static_cast<long long>(v.size()));
  bool ok = true;
  if (this_rank() != 0) try {
      v.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  if (!all_ranks_ok(ok)) return false;
  share_bytes(v.data(), static_cast<std::size_t>(n) * sizeof(T));
  return true;
}

// Collective, after every rank has tried to make room for its slice (ok): rank r receives bytes
// first_byte[r] .. first_byte[r + 1] - 1 of rank 0's `all` at `mine`. False on every rank when
// one had no room.
bool move_slices(const char* all, char* mine, bool ok, const std::vector<long long>& first_byte);

// Collective: rank r gets items first[r] .. first[r + 1] - 1 of rank 0's `all` in `mine` (rank 0
// a copy of its own slice); first has rank_count() + 1 entries on every rank. False on every
// rank when one cannot hold its slice.
template <class T>
bool share_slices(const std::vector<T>& all, std::vector<T>& mine,
                  const std::vector<long long>& first) {
  static_assert(std::is_trivially_copyable_v<T>);
  const int r = this_rank();
  bool ok = true;
  try {
    mine.resize(static_cast<std::size_t>(first[r + 1] - first[r]));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::vector<long long> first_byte(first.size());
  for (std::size_t k = 0; k < first.size(); k++)
    first_byte[k] = first[k] * static_cast<long long>(sizeof(T));
  return move_slices(reinterpret_cast<const char*>(all.data()),
                     reinterpret_cast<char*>(mine.data()), ok, first_byte);
}

// Called once before MPI ends (the distributed solver frees its factors there, on every rank in
// the same order).
void on_ranks_end(void (*last_words)());

// Ends the run on every rank: rank 0 sends the end command with its exit status, then every
// rank ends MPI. Also run at exit (status 1 when the program leaves by exit()).
void finish_ranks(int status);

}  // namespace quarzel
