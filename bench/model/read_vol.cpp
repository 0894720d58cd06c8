// Reading a large tetrahedral volume mesh: a unit cube of n^3 cells, five tetrahedra each,
// written in the volume-mesh text layout; reports megabytes and elements read per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/mesh_import.h"
#include "model/model_store.h"
#include "model/part_mesh.h"

namespace {

// The file goes to the system's temporary folder under a name that carries n, so each size has its
// own file. The caller gets the path and has to delete the file.
std::string write_cube_mesh(int n) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("quarzel_bench_cube_" + std::to_string(n) + ".vol"))
                               .string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  // Node numbers start at 1 and run fastest along x, then y, then z. For n = 20, node(1, 0, 0) is
  // 2, node(0, 1, 0) is 22 and node(0, 0, 1) is 442.
  auto node = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  // Four tetrahedra cut off the cube corners 0, 2, 5 and 7; the last one, 1 3 4 6, fills the
  // middle.
  static const int split[5][4] = {
      {0, 1, 3, 4}, {1, 2, 3, 6}, {1, 4, 5, 6}, {3, 4, 6, 7}, {1, 3, 4, 6}};
  std::fprintf(f,
               "mesh3d\ndimension\n3\ngeomtype\n0\n\n# surfnr bcnr domin domout np p1 p2 p3\n"
               "surfaceelements\n0\n\n#  matnr np p1 p2 p3 p4\nvolumeelements\n%d\n",
               5 * n * n * n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int c[8] = {node(i, j, k),
                          node(i + 1, j, k),
                          node(i + 1, j + 1, k),
                          node(i, j + 1, k),
                          node(i, j, k + 1),
                          node(i + 1, j, k + 1),
                          node(i + 1, j + 1, k + 1),
                          node(i, j + 1, k + 1)};
        for (const auto& t : split)
          std::fprintf(f, "1 4 %d %d %d %d\n", c[t[0]], c[t[1]], c[t[2]], c[t[3]]);
      }
  std::fprintf(f,
               "\n# surfid 0 p1 p2 trignum1 trignum2 domin/surfnr1 domout/surfnr2 ednr1 dist1 "
               "ednr2 dist2\nedgesegmentsgi2\n0\n\n#  X Y Z\npoints\n%d\n",
               (n + 1) * (n + 1) * (n + 1));
  // The points carry no number of their own, so this loop order has to match node(): i innermost,
  // k outermost.
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        std::fprintf(f, "    %.16f      %.16f      %.16f\n", double(i) / n, double(j) / n,
                     double(k) / n);
  std::fprintf(f, "\nendmesh\n");
  std::fclose(f);
  return path;
}

void BM_read_vol(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = write_cube_mesh(n);
  quarzel::part.assign(1, quarzel::PartInfo{});
  // Copying one byte less than the field holds leaves its last byte as the new record set it.
  std::strncpy(quarzel::part[0].parent, path.c_str(), sizeof quarzel::part[0].parent - 1);
  quarzel::part[0].unit_scale = 1.0;
  std::FILE* console = stdout;
  for (auto _ : state) {
    // Console output of the reader goes to /dev/null; opening and closing that stream counts in
    // the measured time.
    stdout = std::fopen("/dev/null", "w");
    const bool ok = quarzel::read_vol(0);
    std::fclose(stdout);
    stdout = console;
    if (!ok) state.SkipWithError("the mesh was not read");
    benchmark::DoNotOptimize(quarzel::part_mesh.ele_node.data());
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * bytes);
  // An invariant rate is multiplied by the iteration count, so the value given is for one pass:
  // 625000 elements for n = 50.
  state.counters["elements/s"] =
      benchmark::Counter(5.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_read_vol)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
