// ParaView export of a linear static result beside the text result file of the same store, for
// one block of about 1e5 and 1e6 nodes: seconds of each, the ratio (goal: export below the
// result file) and the export's throughput.
//   bench_vtk_export [--nodes=100000,1000000]
#include "results/vtk_export.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/quiet_stdout.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/text_field.h"
#include "results/result_file.h"

namespace {

using namespace quarzel;

struct Figures {
  int nodes;
  double vtk_seconds, result_seconds, vtk_mb;
};
// BM_Export appends one entry per run, and main prints them once all runs are over.
std::vector<Figures> g_figures;

// A block of about target_nodes nodes with six result sets of varied values.
void make_result_store(long target_nodes) {
  // A block of n elements per edge has (n + 1)^3 nodes, hence the minus one: a target of 100000
  // gives n = 45 and 46^3 = 97336 nodes.
  const int n = std::max(1, static_cast<int>(std::lround(std::cbrt(double(target_nodes)))) - 1);
  std::filesystem::create_directories("log");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before load_model() opens it.
  std::ofstream("bench_vtk.txt") << "part_info b red STEEL RECT 1 1 1 " << n << " " << n << " " << n
                                 << " 0 0 0 0 0 0 %\nmode_num 6 %\nEND\n";
  copy_text(model_file_name, "bench_vtk.txt", "model file name");
  quarzel_bench::QuietStdout quiet;
  load_model();
  // Needs the point_num that load_model() has just set. The 18 values per node are six result sets
  // of three; the cast makes the product size_t rather than int.
  mode_vec.assign(18 * static_cast<size_t>(point_num), 0.0);
  for (std::size_t i = 0; i < mode_vec.size(); ++i) mode_vec[i] = std::sin(double(i)) * 1e-3;
  ana_type = AnalysisType::linear_static;
  mode_num = 6;
}

// Output is silenced before the clock starts and restored after the return value is computed, so
// neither step is part of the time.
template <class F>
double seconds(F run) {
  quarzel_bench::QuietStdout quiet;
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both writers run on the same store, but only the export time is reported to the library as the
// iteration time. The result file's time reaches the ratio counter and the final table.
void BM_Export(benchmark::State& state) {
  make_result_store(state.range(0));
  Figures f{point_num, 0, 0, 0};
  for (auto _ : state) {
    f.vtk_seconds = seconds([] { write_vtk_results("bench_vtk_out"); });
    f.result_seconds = seconds([] { write_result_file(); });
    state.SetIterationTime(f.vtk_seconds);
  }
  // The size can be read only after the loop, when the export has written the file.
  f.vtk_mb = double(std::filesystem::file_size("bench_vtk_out/bench_vtk_0.vtu")) / 1e6;
  state.counters["nodes"] = f.nodes;
  state.counters["vtk/result_file"] = f.vtk_seconds / f.result_seconds;
  g_figures.push_back(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {100000, 1000000};
  std::vector<char*> rest;
  // Starts at 0 so that the program name stays first in rest, where benchmark::Initialize expects
  // it.
  for (int i = 0; i < argc; i++) {
    if (std::strncmp(argv[i], "--nodes=", 8) == 0) {
      // Sizes given on the command line replace the defaults instead of adding to them.
      sizes.clear();
      std::stringstream list(argv[i] + 8);
      for (std::string item; std::getline(list, item, ',');)
        sizes.push_back(std::atol(item.c_str()));
    } else {
      rest.push_back(argv[i]);
    }
  }
  auto* bm = benchmark::RegisterBenchmark("vtk_export_static", BM_Export);
  // Every size becomes a separate run, which BM_Export reads as state.range(0).
  for (long n : sizes) bm->Arg(n);
  bm->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(rest.size());
  // Initialize takes the count by pointer because it removes the flags it recognises from the
  // list.
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%9s %12s %14s %8s %10s %10s\n", "nodes", "VTK export", "result file", "ratio",
              "VTK MB", "MB/s");
  for (const Figures& f : g_figures)
    std::printf("%9d %11.3fs %13.3fs %8.3f %10.1f %10.1f\n", f.nodes, f.vtk_seconds,
                f.result_seconds, f.vtk_seconds / f.result_seconds, f.vtk_mb,
                f.vtk_mb / f.vtk_seconds);
  std::printf("(ratio = VTK export / text result file, goal < 1)\n");
  return 0;
}
