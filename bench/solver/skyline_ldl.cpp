// Linear static stages of a clamped hexahedral bar (RECT part, 10 x 10 x nz elements, loaded at
// its free end) and its stiffness factorised twice: by the out-of-core skyline LDL and by CHOLMOD's
// supernodal Cholesky in natural order, both on one thread. Prints seconds per stage, GFLOP/s of
// both factorisations (counted from the skyline profile) and their ratio.
//
//   bench_skyline_ldl [--nz=300] [--memory=8000] [--no-cholmod]
// nz = 300 gives 1.1e5 DOF, nz = 3000 gives 1.0e6 DOF; --memory (MB) below the factor size
// cuts the factor into blocks.
#include <benchmark/benchmark.h>
#include <suitesparse/cholmod.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clamped_bar.h"
#include "fem/stress_recovery.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "quiet_seconds.h"
#include "solver/compressed_rows.h"
#include "solver/direct_factor.h"
#include "solver/skyline.h"

namespace {

using namespace quarzel;

int g_nz = 300;
double g_memory = 8000;
bool g_cholmod = true;

// The stage functions take no arguments, so g carries their results onward: assembly fills sky and
// blocks, the factorisation and solution read them, and main prints the totals.
struct State : quarzel_bench::ClampedBar {
  std::vector<double> D, u;
  SkylineProfile sky;
  SkylineBlocks blocks;
  double flops = 0;
  double skyline_seconds = 0, cholmod_seconds = 0;
  std::vector<std::pair<std::string, double>> stages;
} g;

using quarzel_bench::quiet_seconds;

// Reports the quiet wall time as manual time and also keeps it under the stage's name, so that
// main can list the stages in the order they ran.
void stage(benchmark::State& state, const char* name, void (*work)()) {
  for (auto _ : state) {
    const double s = quiet_seconds(work);
    state.SetIterationTime(s);
    g.stages.emplace_back(name, s);
  }
}

void load() {
  quarzel_bench::load_clamped_bar("bench_bar.txt", g_nz);
}

void numbering() {
  quarzel_bench::number_clamped_bar(g);
}

void assembly() {
  quarzel_bench::assemble_clamped_bar(g);
  // Assigning an empty vector gives M's storage back, which clear() would not, before the factor's
  // blocks are laid out.
  g.M = std::vector<double>();
  skyline_profile(g.sky, g.rows, fn);
  MEMORY_SIZE = g_memory;
  divide_L_blocks(g.sky, 1, diag_num, g.blocks);
}

void factorisation() {
  const auto t0 = std::chrono::steady_clock::now();
  my_LDLsky_HD_Ksky(g.K, g.rows, g.sky, g.blocks, g.D, STATIC_PIVOT_TOLERANCE);
  g.skyline_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void solution() {
  g.u.assign(fn, 0.0);
  my_LDLsky_HD_solve(g.u.data(), g.F.data(), g.sky, g.D, g.blocks);
}

// Has to follow the solution, as it changes fn for good once the loop over the solved unknowns is
// done. Entries of mode_vec outside free_list stay zero; with free_list[0] = 5, u[0] goes to
// mode_vec[5].
void recovery() {
  mode_num = 6;
  mode_vec.assign(6 * static_cast<size_t>(fn_free), 0.0);
  for (int k = 0; k < fn; k++) mode_vec[g.free_list[k]] = g.u[k];
  fn = fn_free;
  element_stress_strain(g.Dmat);
  mean_stress_strain(nodes_per_element());
  cal_mises_stress();
}

// The upper triangle of K (column j = row j up to its diagonal) factorised supernodally.
void cholmod_factorisation() {
  // Taken from the profile and not from fn, which recovery has by then set to fn_free.
  const int n = static_cast<int>(g.sky.rows);
  cholmod_common c;
  cholmod_start(&c);
  // One method, natural order and no postordering keep the columns in the skyline's order; CHOLMOD
  // could otherwise permute them and do different work.
  c.nmethods = 1;
  c.method[0].ordering = CHOLMOD_NATURAL;
  c.postorder = 0;
  c.supernodal = CHOLMOD_SUPERNODAL;
  size_t nnz = 0;
  // Counts the entries up to the diagonal to size the matrix exactly: a row 2 with columns 0, 2
  // and 3 adds 2.
  for (int j = 0; j < n; j++)
    for (int k = g.rows.row_start[j]; k < g.rows.row_start[j] + g.rows.row_len[j]; k++)
      nnz += g.rows.cols[k] <= j;
  // The flags declare sorted, packed columns with the upper triangle stored, so the column numbers
  // within a row of g.rows must ascend.
  cholmod_sparse* A = cholmod_allocate_sparse(n, n, nnz, 1, 1, 1, CHOLMOD_REAL, &c);
  int* p = static_cast<int*>(A->p);
  int* idx = static_cast<int*>(A->i);
  double* x = static_cast<double*>(A->x);
  size_t at = 0;
  for (int j = 0; j < n; j++) {
    p[j] = static_cast<int>(at);
    for (int k = g.rows.row_start[j]; k < g.rows.row_start[j] + g.rows.row_len[j]; k++)
      if (g.rows.cols[k] <= j) {
        idx[at] = g.rows.cols[k];
        x[at++] = g.K[k];
      }
  }
  p[n] = static_cast<int>(at);
  // The symbolic analysis stays outside the inner timer, though the stage's own time includes it
  // and the copying above.
  cholmod_factor* L = cholmod_analyze(A, &c);
  const auto t0 = std::chrono::steady_clock::now();
  cholmod_factorize(A, L, &c);
  g.cholmod_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Goes to stderr because stdout is silenced while the stage runs.
  if (c.status != CHOLMOD_OK) std::fprintf(stderr, "CHOLMOD status %d\n", c.status);
  cholmod_free_factor(&L, &c);
  cholmod_free_sparse(&A, &c);
  cholmod_finish(&c);
}

void BM_Load(benchmark::State& s) {
  stage(s, "load", load);
}
void BM_Numbering(benchmark::State& s) {
  stage(s, "numbering", numbering);
}
void BM_Assembly(benchmark::State& s) {
  stage(s, "assembly", assembly);
}
// Sets g.flops, which the CHOLMOD rate uses too, so this has to run before BM_CholmodSupernodal.
// For example, 2e12 operations in 100 s give 20 GFLOP/s.
void BM_SkylineLDL(benchmark::State& s) {
  stage(s, "factorisation", factorisation);
  g.flops = skyline_flops(g.sky);
  s.counters["DOF"] = fn;
  s.counters["blocks"] = g.blocks.count;
  s.counters["GFLOP/s"] = g.flops / g.skyline_seconds / 1e9;
}
void BM_Solution(benchmark::State& s) {
  stage(s, "solution", solution);
}
void BM_Recovery(benchmark::State& s) {
  stage(s, "recovery", recovery);
}
void BM_CholmodSupernodal(benchmark::State& s) {
  stage(s, "cholmod", cholmod_factorisation);
  s.counters["GFLOP/s"] = g.flops / g.cholmod_seconds / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; i++) {
    if (std::strncmp(argv[i], "--nz=", 5) == 0)
      g_nz = std::atoi(argv[i] + 5);
    else if (std::strncmp(argv[i], "--memory=", 9) == 0)
      g_memory = std::atof(argv[i] + 9);
    else if (std::strcmp(argv[i], "--no-cholmod") == 0)
      g_cholmod = false;
    else
      rest.push_back(argv[i]);
  }
  FREE_HD_SIZE = 1e9;
  DIV_MEMORY_SIZE = 1;
  // Registration order is run order, and later stages need what earlier ones left in g and the
  // model store. They run for one iteration because a second would start from changed state:
  // recovery, for one, leaves fn different.
  for (auto* bm : {benchmark::RegisterBenchmark("load", BM_Load),
                   benchmark::RegisterBenchmark("numbering", BM_Numbering),
                   benchmark::RegisterBenchmark("assembly", BM_Assembly),
                   benchmark::RegisterBenchmark("skyline_ldl", BM_SkylineLDL),
                   benchmark::RegisterBenchmark("solution", BM_Solution),
                   benchmark::RegisterBenchmark("recovery", BM_Recovery)})
    bm->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  if (g_cholmod)
    benchmark::RegisterBenchmark("cholmod_supernodal_natural", BM_CholmodSupernodal)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nDOF %d, diag_num %d, largest height %d, Ls_num %lld, %d block(s), %.3e flops\n",
              fn, diag_num, g.sky.max_height, g.sky.Ls_num, g.blocks.count, g.flops);
  for (auto& [name, s] : g.stages) std::printf("  %-14s %8.3f s\n", name.c_str(), s);
  std::printf("skyline LDL %.2f GFLOP/s", g.flops / g.skyline_seconds / 1e9);
  // Both rates share one operation count, so the speed ratio is the inverse ratio of the times: 50
  // s for CHOLMOD against 40 s for the skyline gives 1.25.
  if (g_cholmod && g.cholmod_seconds > 0)
    std::printf(", CHOLMOD supernodal %.2f GFLOP/s, skyline / CHOLMOD speed = %.2f",
                g.flops / g.cholmod_seconds / 1e9, g.cholmod_seconds / g.skyline_seconds);
  std::printf("\n");
  benchmark::Shutdown();
  return 0;
}
