// Condensation onto the rigid masters (collect_rigid_nodes + K_F_Rigid) on the clamped bar of the
// solver benchmarks (10 x 10 x nz hexahedra, 363 DOF per layer) with its top 8 node layers (968
// nodes) one rigid element, beside the assembly of the same model: seconds, entries per second,
// the ratio to the assembly and the growth from one size to the next (linear: as the DOF).
//
//   bench_rigid_condensation [--nz=28,92,275,920]   (1e4, 3e4, 1e5, 3.3e5 DOF; 2750 for 1e6)
#include "fem/rigid_condensation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fem/rigid_nodes.h"
#include "model/model_store.h"
#include "solver/clamped_bar.h"
#include "solver/quiet_seconds.h"

namespace {

using namespace quarzel;

// One printed row per size. BM_Condense appends a row at the end of a run and main prints them
// afterwards in that order, so the growth column compares neighbouring sizes.
struct Figures {
  int nz, dof, rigid_nodes, entries, condensed_entries;
  double assembly_seconds, rigid_seconds;
};
std::vector<Figures> g_figures;

// Loads, numbers and assembles a new bar in the iteration, then condenses it. Only the assembly
// and the condensation are timed, each by its own quiet_seconds call.
void BM_Condense(benchmark::State& state) {
  const int nz = static_cast<int>(state.range(0));
  Figures f{};
  f.nz = nz;
  for (auto _ : state) {
    quarzel_bench::ClampedBar bar;
    quarzel_bench::quiet_seconds([&] {
      quarzel_bench::load_clamped_bar("bench_rigid_bar.txt", nz);
      quarzel_bench::number_clamped_bar(bar);
    });
    f.assembly_seconds =
        quarzel_bench::quiet_seconds([&] { quarzel_bench::assemble_clamped_bar(bar); });
    // Move-assigning an empty vector gives up the storage of the mass matrix, which clear() would
    // keep. The condensation below takes only K and F.
    bar.M = std::vector<double>();
    const double top = nz * 0.1;
    RigidElement e{};
    std::strcpy(e.name, "top");
    e.point[2] = top;
    // Pairs of lower and upper bounds in x, y and z. Node layers are 0.1 apart, so top - 0.75
    // falls midway between two of them: for nz = 28 the layers 2.1 to 2.8 are inside and 2.0 is
    // not, which keeps rounding from changing the count of 8.
    const double box[6] = {-1, 2, -1, 2, top - 0.75, top + 1};
    std::copy(box, box + 6, e.region);
    rigid_element.assign(1, e);
    rigid_element_num = 1;
    rigid_force.assign(1, RigidForce{});
    rigid_force_num = 1;
    f.dof = fn;
    f.entries = 0;
    for (int r = 0; r < fn; r++) f.entries += bar.rows.row_len[r];
    // A separate copy, because K_F_Rigid takes the assembled count in this variable and it is read
    // back as the condensed count.
    int entries = f.entries;
    RigidNodes rigid;
    RigidCondensed condensed;
    const double shift[3] = {0, 0, 0};
    bool ok = false;
    f.rigid_seconds = quarzel_bench::quiet_seconds([&] {
      rigid = collect_rigid_nodes(bar.free_list.data(), fn);
      ok = K_F_Rigid(entries, bar.rows.row_len, bar.rows.row_start, bar.rows.cols, bar.K, bar.F,
                     bar.free_list.data(), node_xyz.data(), rigid, shift, condensed);
    });
    if (!ok) state.SkipWithError("no master set");
    f.rigid_nodes = static_cast<int>(rigid.node.size());
    f.condensed_entries = entries;
    state.SetIterationTime(f.rigid_seconds);
  }
  state.counters["DOF"] = f.dof;
  // Counts the entries of the assembled matrix, not those left after condensation.
  state.counters["entries_per_s"] = f.entries / f.rigid_seconds;
  state.counters["rigid/assembly"] = f.rigid_seconds / f.assembly_seconds;
  g_figures.push_back(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {28, 92, 275, 920};
  std::vector<char*> rest;
  for (int i = 0; i < argc; i++) {
    // Taken out before benchmark::Initialize sees the arguments, and replaces the default sizes:
    // --nz=28,92 gives 28 and 92.
    if (std::strncmp(argv[i], "--nz=", 5) == 0) {
      sizes.clear();
      std::stringstream list(argv[i] + 5);
      for (std::string item; std::getline(list, item, ',');)
        sizes.push_back(std::atoi(item.c_str()));
    } else {
      // argv[0] lands here too, as Initialize expects the program name first.
      rest.push_back(argv[i]);
    }
  }
  auto* bm = benchmark::RegisterBenchmark("collect_and_K_F_Rigid", BM_Condense);
  for (int nz : sizes) bm->Arg(nz);
  bm->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\n%9s %6s %11s %11s %10s %10s %8s %12s %12s\n", "DOF", "rigid", "K entries",
              "KR entries", "assembly", "rigid", "ratio", "Mentries/s", "growth/DOF");
  for (size_t k = 0; k < g_figures.size(); k++) {
    const Figures& f = g_figures[k];
    // Time ratio over DOF ratio to the previous row: four times the DOF in four times the time
    // gives 1, in eight times the time 2. The first row has no predecessor and shows 1.
    const double growth = k == 0 ? 1.0
                                 : (f.rigid_seconds / g_figures[k - 1].rigid_seconds) /
                                       (static_cast<double>(f.dof) / g_figures[k - 1].dof);
    std::printf("%9d %6d %11d %11d %9.3fs %9.3fs %8.3f %12.1f %12.2f\n", f.dof, f.rigid_nodes,
                f.entries, f.condensed_entries, f.assembly_seconds, f.rigid_seconds,
                f.rigid_seconds / f.assembly_seconds, f.entries / f.rigid_seconds / 1e6, growth);
  }
  std::printf(
      "(ratio = condensation / assembly, goal < 1; growth/DOF = time ratio over DOF ratio "
      "to the size above, 1 for linear)\n");
  return 0;
}
