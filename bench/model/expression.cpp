// Throughput of the expression evaluator: explicit dynamics evaluates every time-dependent
// record once per time step, so one evaluation must cost microseconds at most.
#include "model/expression.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "model/model_store.h"

namespace {

void set_parameters() {
  quarzel::param.assign(20, quarzel::Parameter{});
  for (int i = 0; i < 20; ++i) {
    std::snprintf(quarzel::param[i].name, sizeof quarzel::param[i].name, "p%d", i);
    quarzel::param[i].value = i;
  }
  std::strcpy(quarzel::param[19].name, "mm");
  quarzel::param[19].value = 0.001;
  quarzel::param_num = 20;
}

void evaluate_text(benchmark::State& state, const char* text) {
  set_parameters();
  quarzel::time = 0.5;
  double sum = 0.0;
  for (auto _ : state) {
    sum += quarzel::evaluate(text);
    quarzel::time += 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(evaluate_text, number, "0.001");
BENCHMARK_CAPTURE(evaluate_text, product, "100*mm");
BENCHMARK_CAPTURE(evaluate_text, velocity_history, "SWITCH(time-0.1, 0, 2*mm*sin(3*time), 0)");

}  // namespace

BENCHMARK_MAIN();
