// The static solution of a compact cube of hexahedra (0.1 m elements, clamped at z = 0, pulled
// sideways on its top) by the distributed solver on the ranks mpirun starts, or by an
// in-process solver: the seconds of the model on rank 0 (reading, meshing, numbering and
// assembly), of the factorisation (the ranks assembling their elements' entries first) with
// its GFLOP/s, and of the solution, MUMPS's estimates, whether the factor went out of core, the
// largest displacement (the same for every solver), and the peak memory of every rank.
//
//   mpirun -np 4 bench_distributed_static [--cube=80] [--solver=MUMPS] [--threads=1]
//                                         [--memory=MB]
//   bench_distributed_static --cube=40 --solver=SPARSE --threads=4
//
// --memory is MEMORY_SIZE (per rank): MUMPS's factor goes out of core in log/ of the working
// directory above it, and the sparse solver is not tried when its factor would not fit.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/rank_assembly.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "solver/clamped_bar.h"
#include "solver/direct_factor.h"
#include "solver/quiet_seconds.h"
#include "solver/rank_group.h"

namespace {

using namespace quarzel;
using quarzel_bench::quiet_seconds;

struct Options {
  int cube = 40;
  std::string solver = "MUMPS";
  int threads = 1;
  double memory_mb = 16000;
};

double peak_mb() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a.rfind("--cube=", 0) == 0)
      o.cube = std::atoi(a.c_str() + 7);
    else if (a.rfind("--solver=", 0) == 0)
      o.solver = a.substr(9);
    else if (a.rfind("--threads=", 0) == 0)
      o.threads = std::atoi(a.c_str() + 10);
    else if (a.rfind("--memory=", 0) == 0)
      o.memory_mb = std::atof(a.c_str() + 9);
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

int run(const Options& o) {
  MEMORY_SIZE = o.memory_mb;
  DIV_MEMORY_SIZE = 1;
  FREE_HD_SIZE = 1e9;
  N_THREADS = o.threads;
  std::strcpy(SOLVER, o.solver.c_str());
  quarzel_bench::ClampedBar bar;
  const double prepare = quiet_seconds([&] {
    quarzel_bench::load_clamped_block("bench_cube.txt", o.cube, o.cube, o.cube);
    quarzel_bench::number_clamped_bar(bar);
    quarzel_bench::assemble_clamped_bar(bar);
  });
  bar.M = std::vector<double>();
  DirectFactor f;
  quiet_seconds([&] {
    skyline_profile(f.sky, bar.rows, fn);
    divide_L_blocks(f.sky, DIV_MEMORY_SIZE, diag_num, f.blocks);
    choose_factor_method(f, bar.rows, fn, FactorUse{});
  });
  std::printf("cube %d^3, %d DOF, %s on %d rank(s) x %d thread(s), model %.1f s\n", o.cube, fn,
              o.solver.c_str(), rank_count(), o.threads, prepare);
  if (std::strcmp(SOLVER, "SPARSE") == 0 && f.method != FactorMethod::sparse) {
    std::printf("  the sparse factor (%.0f MB) does not fit --memory=%.0f MB\n",
                f.estimate.megabytes, o.memory_mb);
    return 1;
  }
  f.assembly = element_assembly(kStiffness, bar.dof_map, bar.Dmat);
  bool ok = false;
  const double factor =
      quiet_seconds([&] { ok = factor_direct(f, bar.K, bar.rows, STATIC_PIVOT_TOLERANCE).ok; });
  std::vector<double> u(fn);
  const double solve = quiet_seconds([&] { ok = ok && solve_direct(f, u.data(), bar.F.data()); });
  const bool mumps = f.method == FactorMethod::mumps;
  const MumpsOutcome& m = f.mumps_outcome;
  if (ok) {
    double largest = 0;
    for (double v : u) largest = std::max(largest, std::fabs(v));
    const double flops = mumps ? m.flops : f.estimate.flops;
    std::printf("  factor %.2f s (%.1f GFLOP/s, %.3e flops), solve %.2f s, |u| %.9e\n", factor,
                flops / factor / 1e9, flops, solve, largest);
  } else {
    std::printf("  the factorisation or the solution failed after %.2f s (MUMPS INFOG(1)=%d)\n",
                factor, m.error);
  }
  if (mumps)
    std::printf(
        "  MUMPS factor %.0f MB (largest rank %.0f MB), memory per rank %.0f MB in core, %.0f MB "
        "out of core: %s\n",
        m.factor_mb, m.largest_rank_mb, m.in_core_rank_mb, m.out_of_core_rank_mb,
        m.out_of_core ? "out of core" : "in core");
  else
    std::printf("  sparse factor %.0f MB\n", f.estimate.megabytes);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  start_ranks(&argc, &argv);
  if (this_rank() > 0) {
    const int status = serve_other_rank();
    std::fprintf(stderr, "  rank %d peak memory %.0f MB\n", this_rank(), peak_mb());
    return status;
  }
  Options o;
  const int status = parse(argc, argv, o) ? run(o) : 1;
  std::printf("  rank 0 peak memory %.0f MB\n", peak_mb());
  std::fflush(stdout);
  finish_ranks(status);
  return status;
}
