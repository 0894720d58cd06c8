// Cost of writing and reading the result file of a linear static result (six result sets),
// per node, for one block of about 1e4, 1e5 and 1e6 nodes. "s_per_Mnode" should stay about
// constant across the sizes; "MB" is the size of the file.
//   taskset -c 3 bench_result_file --benchmark_counters_tabular=true
#include "results/result_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/quiet_stdout.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/text_field.h"

namespace {

using namespace quarzel;

using quarzel_bench::QuietStdout;

// A block of about target_nodes nodes with six result sets of varied values.
void make_result_store(long target_nodes) {
  const int n = std::max(1, static_cast<int>(std::lround(std::cbrt(double(target_nodes)))) - 1);
  std::filesystem::create_directories("log");
  std::ofstream("bench_result.txt") << "part_info b red STEEL RECT 1 1 1 " << n << " " << n << " "
                                    << n << " 0 0 0 0 0 0 %\nmode_num 6 %\nEND\n";
  copy_text(model_file_name, "bench_result.txt", "model file name");
  QuietStdout quiet;
  load_model();
  for (std::size_t i = 0; i < mode_vec.size(); ++i) mode_vec[i] = std::sin(double(i)) * 1e-3;
  ana_type = AnalysisType::linear_static;
}

// Seconds per million nodes from the wall time of the timed runs.
void per_node(benchmark::State& state, double seconds) {
  state.counters["nodes"] = point_num;
  state.counters["s_per_Mnode"] = seconds / double(state.iterations()) * 1e6 / point_num;
  state.counters["MB"] = double(std::filesystem::file_size("log/result_bench_result.txt")) / 1e6;
}

double timed(void (*run)()) {
  QuietStdout quiet;
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void write_file() {
  write_result_file();
}
void read_file() {
  read_result_file();
}

void BM_write_result_file(benchmark::State& state) {
  make_result_store(state.range(0));
  double seconds = 0;
  for (auto _ : state) seconds += timed(write_file);
  per_node(state, seconds);
}

void BM_read_result_file(benchmark::State& state) {
  make_result_store(state.range(0));
  timed(write_file);
  copy_text(result_file_name, "log/result_bench_result.txt", "result file name");
  result_file_given = 1;
  double seconds = 0;
  for (auto _ : state) seconds += timed(read_file);
  per_node(state, seconds);
}

BENCHMARK(BM_write_result_file)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_result_file)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
