// Cost of loading, meshing and joining a model, per node: models of many touching blocks of
// 10^3 and of 2^3 elements (every part joins its neighbours) and a model of one large block,
// each sized to about the 1e4, 1e5 or 1e6 joined nodes of its label (the "nodes" column
// gives the exact count). "s_per_Mnode" should stay about constant across the sizes (linear
// joining).
//   taskset -c 3 bench_mesh_join --benchmark_counters_tabular=true
// A single iteration (the 1e6 sizes with a short --benchmark_min_time) also pays the kernel's
// first touch of every fresh page, which smaller sizes reuse from the heap of their earlier
// iterations; --benchmark_repetitions=3 compares like with like.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/quiet_stdout.h"
#include "model/mesh_parts.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/part_creation.h"
#include "model/text_field.h"

namespace {

using namespace quarzel;

using quarzel_bench::QuietStdout;

// Part records of about target_nodes joined nodes: blocks of d x d x d elements filling a
// side x side x layers box of touching blocks, which joins to (side d + 1)^2 (layers d + 1)
// nodes, or (d = 0) one block of n x n x n elements.
std::string part_records(long target_nodes, int d) {
  std::ostringstream out;
  if (d > 0) {
    const int side =
        std::max(1, static_cast<int>(std::lround(std::cbrt(double(target_nodes)) / d)));
    const double face_nodes = double(side * d + 1) * (side * d + 1);
    const int layers =
        std::max(1, static_cast<int>(std::lround((target_nodes / face_nodes - 1.0) / d)));
    const long count = static_cast<long>(side) * side * layers;
    for (long i = 0; i < count; ++i) {
      out << "b" << i << " red STEEL RECT 1 1 1 " << d << " " << d << " " << d << " " << i % side
          << " " << (i / side) % side << " " << i / (side * side) << " 0 0 0\n";
    }
  } else {
    const int n = std::max(1, static_cast<int>(std::lround(std::cbrt(double(target_nodes)))) - 1);
    out << "big red STEEL RECT 1 1 1 " << n << " " << n << " " << n << " 0 0 0 0 0 0\n";
  }
  return out.str();
}

void report(benchmark::State& state) {
  state.counters["nodes"] = point_num;
  state.counters["elements"] = element_num;
  state.counters["s_per_Mnode"] = benchmark::Counter(
      point_num / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole model load: reading the file, part creation, meshing, joining and the derived
// arrays (node directions, force points, bounding box).
void BM_load_model(benchmark::State& state, int d) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_mesh_join";
  std::filesystem::create_directories(dir / "log");
  const std::string file = (dir / "model.txt").string();
  std::ofstream(file) << "material_info STEEL 7.8e3 2.1e11 0.3 %\npart_info\n"
                      << part_records(state.range(0), d) << "%\nEND\n";
  copy_text(model_file_name, file.c_str(), "model file");
  for (auto _ : state) {
    QuietStdout quiet;
    load_model();
  }
  report(state);
}

// Meshing and joining alone, from a ready part table.
void BM_mesh_and_join(benchmark::State& state, int d) {
  ModelInput input;
  input.cursor.text = part_records(state.range(0), d) + "%";
  std::vector<std::string> tokens;
  {
    QuietStdout quiet;
    material.assign(1, Material{});
    std::strcpy(material[0].name, "STEEL");
    material_num = 1;
    read_part_section(input, tokens);
    create_PART(tokens);
  }
  for (auto _ : state) {
    QuietStdout quiet;
    mesh_all_parts();
  }
  report(state);
}

#define QUARZEL_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_mesh_and_join, touching_blocks, 10) QUARZEL_SIZES;
BENCHMARK_CAPTURE(BM_mesh_and_join, small_blocks, 2) QUARZEL_SIZES;
BENCHMARK_CAPTURE(BM_mesh_and_join, one_block, 0) QUARZEL_SIZES;
BENCHMARK_CAPTURE(BM_load_model, touching_blocks, 10) QUARZEL_SIZES;
BENCHMARK_CAPTURE(BM_load_model, small_blocks, 2) QUARZEL_SIZES;
BENCHMARK_CAPTURE(BM_load_model, one_block, 0) QUARZEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
