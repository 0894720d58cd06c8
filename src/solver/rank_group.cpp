#include "solver/rank_group.h"

#include <mpi.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace quarzel {

namespace {

constexpr int kCommandTag = 7301;
constexpr int kSliceTag = 7302;
// Large transfers go in pieces that an int count of bytes can describe.
constexpr std::size_t kPieceBytes = std::size_t{1} << 30;

bool started = false;
bool finished = false;
int my_rank = 0;
int ranks = 1;
int ranks_here = 1;  // ranks on this machine
void (*end_hook)() = nullptr;

void at_exit() {
  finish_ranks(1);
}

void start(int* argc, char*** argv) {
  // A rank waiting inside MPI gives its core to the other processes (OpenMPI's ranks otherwise
  // spin, and ranks sharing cores with busy programs starve each other); a user's own setting
  // stays.
  setenv("OMPI_MCA_mpi_yield_when_idle", "1", 0);
  int provided = 0;
  // Rank 0 may factorise from the window's analysis thread; one thread at a time calls MPI.
  MPI_Init_thread(argc, argv, MPI_THREAD_SERIALIZED, &provided);
  started = true;
  MPI_Comm_rank(MPI_COMM_WORLD, &my_rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  MPI_Comm node;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
  MPI_Comm_size(node, &ranks_here);
  MPI_Comm_free(&node);
  std::atexit(at_exit);
}

// The wait between two polls of an idle rank: none at first (a solution follows the one before
// within microseconds in an eigen run), then growing to 2 ms.
void pause_after(int polls) {
  if (polls < 200) {
    std::this_thread::yield();
    return;
  }
  const int micro = std::min(2000, 10 * (polls - 199));
  std::this_thread::sleep_for(std::chrono::microseconds(micro));
}

}  // namespace

bool launched_as_rank() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
    if (std::getenv(name) != nullptr) return true;
  return false;
}

void start_ranks(int* argc, char*** argv) {
  if (!started && launched_as_rank()) start(argc, argv);
}

void ensure_ranks() {
  if (!started) start(nullptr, nullptr);
}

int this_rank() {
  return my_rank;
}

int rank_count() {
  return ranks;
}

int rank_threads(int wanted) {
  const int mine = omp_get_num_procs();
  const int machine = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  // A launcher that bound the rank to some cores leaves it those; otherwise the ranks of the
  // machine share its cores.
  const int share = mine < machine ? mine : std::max(1, machine / std::max(ranks_here, 1));
  return std::max(1, std::min(wanted, share));
}

void send_command(const RankCommand& c) {
  if (ranks == 1 || my_rank != 0) return;
  for (int r = 1; r < ranks; r++) MPI_Send(&c, sizeof c, MPI_BYTE, r, kCommandTag, MPI_COMM_WORLD);
}

RankCommand wait_command() {
  RankCommand c;
  MPI_Request request;
  MPI_Irecv(&c, sizeof c, MPI_BYTE, 0, kCommandTag, MPI_COMM_WORLD, &request);
  int done = 0;
  for (int polls = 0;; polls++) {
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return c;
    pause_after(polls);
  }
}

int first_failed_rank(bool ok) {
  if (ranks == 1) return ok ? -1 : 0;
  int lowest = ok ? ranks : my_rank;
  MPI_Allreduce(MPI_IN_PLACE, &lowest, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  return lowest == ranks ? -1 : lowest;
}

long long share_count(long long count) {
  if (ranks > 1) MPI_Bcast(&count, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD);
  return count;
}

void share_bytes(void* data, std::size_t bytes) {
  if (ranks == 1) return;
  char* p = static_cast<char*>(data);
  for (std::size_t at = 0; at < bytes; at += kPieceBytes)
    MPI_Bcast(p + at, static_cast<int>(std::min(kPieceBytes, bytes - at)), MPI_BYTE, 0,
              MPI_COMM_WORLD);
}

double largest_over_ranks(double value) {
  if (ranks > 1) MPI_Allreduce(MPI_IN_PLACE, &value, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return value;
}

bool move_slices(const char* all, char* mine, bool ok, const std::vector<long long>& first_byte) {
  if (!all_ranks_ok(ok)) return false;
  auto piece = [](std::size_t at, std::size_t bytes) {
    return static_cast<int>(std::min(kPieceBytes, bytes - at));
  };
  if (my_rank != 0) {
    const std::size_t bytes = first_byte[my_rank + 1] - first_byte[my_rank];
    for (std::size_t at = 0; at < bytes; at += kPieceBytes)
      MPI_Recv(mine + at, piece(at, bytes), MPI_BYTE, 0, kSliceTag, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
    return true;
  }
  for (int r = 1; r < ranks; r++) {
    const std::size_t bytes = first_byte[r + 1] - first_byte[r];
    for (std::size_t at = 0; at < bytes; at += kPieceBytes)
      MPI_Send(all + first_byte[r] + at, piece(at, bytes), MPI_BYTE, r, kSliceTag, MPI_COMM_WORLD);
  }
  std::copy(all + first_byte[0], all + first_byte[1], mine);
  return true;
}

void on_ranks_end(void (*last_words)()) {
  end_hook = last_words;
}

void finish_ranks(int status) {
  if (!started || finished) return;
  finished = true;
  RankCommand end;
  end.op = RankOp::end;
  end.status = status;
  send_command(end);
  if (end_hook != nullptr) end_hook();
  MPI_Finalize();
}

}  // namespace quarzel
