// The direct solvers side by side on slender beams and compact cubes of hexahedra (0.1 m
// elements, clamped at z = 0, pulled sideways at the top): for each solver the seconds of the
// ordering and assembly, the factorisation with its GFLOP/s (operations counted from the skyline
// profile or the sparse symbolic analysis), the solution, and optionally 10 modes by subspace
// iteration and by the Lanczos method. Also prints the largest displacement, the same for every
// solver.
//
//   bench_direct_solvers [--block=10x10x100] [--solvers=SKYLINE,SPARSE,AUTO] [--ordering=LMAX]
//                        [--threads=1] [--eigen] [--modes=10] [--agreement]
// --agreement factorises and solves the sparse model again on one thread and prints the largest
// displacement difference, relative to the largest displacement.
// The models compared (free DOF): beams 10x10x100 (36 300), 14x14x140 (94 500), 20x20x200
// (264 600); cubes 20x20x20 (26 460), 30x30x30 (86 490).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "clamped_bar.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "quiet_seconds.h"
#include "solver/direct_factor.h"
#include "solver/eigen_common.h"
#include "solver/lanczos.h"
#include "solver/subspace_iteration.h"

namespace {

using namespace quarzel;
using quarzel_bench::quiet_seconds;

struct Options {
  int nx = 10, ny = 10, nz = 100;
  std::vector<std::string> solvers = {"SKYLINE", "SPARSE", "AUTO"};
  std::string ordering = "LMAX";
  int threads = 1;
  bool eigen = false;
  bool agreement = false;
  int modes = 10;
};

void run_solver(const Options& o, const std::string& solver) {
  quarzel_bench::ClampedBar bar;
  const double prepare = quiet_seconds([&] {
    quarzel_bench::load_clamped_block("bench_direct.txt", o.nx, o.ny, o.nz);
    quarzel_bench::number_clamped_bar(bar, o.ordering.c_str());
    quarzel_bench::assemble_clamped_bar(bar);
  });
  std::strcpy(SOLVER, solver.c_str());
  DirectFactor f;
  const double choose = quiet_seconds([&] {
    skyline_profile(f.sky, bar.rows, fn);
    divide_L_blocks(f.sky, DIV_MEMORY_SIZE, diag_num, f.blocks);
    choose_factor_method(f, bar.rows, fn, FactorUse{});
  });
  const bool sparse = f.method == FactorMethod::sparse;
  const double flops = sparse ? f.estimate.flops : skyline_flops(f.sky);
  const double factor =
      quiet_seconds([&] { factor_direct(f, bar.K, bar.rows, STATIC_PIVOT_TOLERANCE); });
  std::vector<double> u(fn);
  const double solve = quiet_seconds([&] { solve_direct(f, u.data(), bar.F.data()); });
  double largest = 0;
  for (double v : u) largest = std::max(largest, std::fabs(v));
  std::printf(
      "%-7s -> %-7s DOF %7d  prepare %7.3f s  analyse %6.3f s  factor %8.3f s %6.2f GFLOP/s "
      "(%.3e flops, %8.1f MB)  solve %6.3f s  |u| %.9e\n",
      solver.c_str(), sparse ? "SPARSE" : "SKYLINE", fn, prepare, choose, factor,
      flops / factor / 1e9, flops, sparse ? f.estimate.megabytes : factor_memory_mb(f.sky), solve,
      largest);
  if (o.agreement && sparse) {
    std::vector<double> u1(fn);
    loaded_blas(1);
    quiet_seconds([&] {
      factor_direct(f, bar.K, bar.rows, STATIC_PIVOT_TOLERANCE);
      solve_direct(f, u1.data(), bar.F.data());
    });
    loaded_blas(o.threads);
    double diff = 0;
    for (int i = 0; i < fn; i++) diff = std::max(diff, std::fabs(u[i] - u1[i]));
    std::printf("          1 and %d threads differ by %.2e relative\n", o.threads, diff / largest);
  }
  if (!o.eigen) return;
  f = DirectFactor();
  for (int method : {2, 3}) {
    mode_num = o.modes;
    iteration = 100;
    C_EIGEN_SHIFT = 0.001;
    bc_num = 1;
    const int free_count = fn;
    EigenModes found;
    const double seconds = quiet_seconds([&] {
      found = method == 2
                  ? subspace_iteration(bar.rows, bar.K, bar.M, bar.free_list, EIGEN_START_SHIFT)
                  : lanczos_method(bar.rows, bar.K, bar.M, bar.free_list, EIGEN_START_SHIFT);
    });
    std::vector<double> freq = found.frequency;
    std::sort(freq.begin(), freq.end());
    std::printf("          %s %d modes %8.3f s, f1 %.9f Hz, f%d %.9f Hz\n",
                method == 2 ? "subspace" : "Lanczos ", o.modes, seconds, freq[0], o.modes,
                freq[o.modes - 1]);
    fn = free_count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a.rfind("--block=", 0) == 0)
      std::sscanf(a.c_str() + 8, "%dx%dx%d", &o.nx, &o.ny, &o.nz);
    else if (a.rfind("--ordering=", 0) == 0)
      o.ordering = a.substr(11);
    else if (a.rfind("--threads=", 0) == 0)
      o.threads = std::atoi(a.c_str() + 10);
    else if (a.rfind("--modes=", 0) == 0)
      o.modes = std::atoi(a.c_str() + 8);
    else if (a == "--eigen")
      o.eigen = true;
    else if (a == "--agreement")
      o.agreement = true;
    else if (a.rfind("--solvers=", 0) == 0) {
      o.solvers.clear();
      std::stringstream list(a.substr(10));
      for (std::string s; std::getline(list, s, ',');) o.solvers.push_back(s);
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 1;
    }
  }
  MEMORY_SIZE = 16000;
  DIV_MEMORY_SIZE = 1;
  FREE_HD_SIZE = 1e9;
  N_THREADS = o.threads;
  std::printf("block %dx%dx%d, ordering %s, %d thread(s), BLAS %s\n", o.nx, o.ny, o.nz,
              o.ordering.c_str(), o.threads, loaded_blas(o.threads).c_str());
  for (const std::string& s : o.solvers) run_solver(o, s);
  return 0;
}
