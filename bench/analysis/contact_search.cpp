// Cost of the element-contact search per time step against the number of contact nodes: two
// blocks of unit hexahedra, the upper one offset by half an element and pressed into the lower
// one, every node of the two facing faces a contact node. "indexed" is contact_forces (grid
// search, forces and sums); "brute_force" tests every node against every triangle in list
// order, as the plain algorithm does, and prints its time over the indexed one as "ratio".
// "ns_per_node" should stay about constant across the sizes (linear search). "explicit_step"
// is one whole time step of the same model without contact (element count in "elements"),
// the cost the contact search adds to.
//   taskset -c 3 bench_contact_search --benchmark_counters_tabular=true
#include "analysis/contact_search.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "analysis/contact_forces.h"
#include "analysis/contact_surface.h"
#include "analysis/explicit_run.h"
#include "common/quiet_stdout.h"
#include "model/explicit_tables.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/text_field.h"

namespace {

using namespace quarzel;
using quarzel_bench::QuietStdout;

struct Pressed {
  ContactSurface surface;
  std::vector<double> x, v, mass, kdiag;
};

// Two n x n x 1 blocks of unit hexahedra, 0.01 apart, with about `contact_nodes` nodes on their
// facing faces; the upper face nodes are pushed 0.01 to 0.06 into the lower block.
Pressed pressed_blocks(long contact_nodes) {
  const int n = std::max(2, static_cast<int>(std::lround(std::sqrt(contact_nodes / 2.0))) - 1);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_contact_search";
  std::filesystem::create_directories(dir / "log");
  const std::string file = (dir / "model.txt").string();
  std::ofstream(file) << "material_info STEEL 7.8e3 2.1e11 0.3 %\npart_info\n"
                      << "lower red STEEL RECT " << n << " " << n << " 1 " << n << " " << n
                      << " 1 0 0 0 0 0 0\n"
                      << "upper red STEEL RECT " << n << " " << n << " 1 " << n << " " << n
                      << " 1 0.5 0.5 1.01 0 0 0\n"
                      << "%\nEND\n";
  copy_text(model_file_name, file.c_str(), "model file");
  Pressed p;
  QuietStdout quiet;
  load_model();
  ElementContact c{};
  std::strcpy(c.region_name, "area");
  c.region_kind = 1;
  c.scope = 1;
  const double r[7] = {-1.0, n + 2.0, -1.0, n + 2.0, 0.9, 1.1, 0.0};
  std::copy_n(r, 7, c.region);
  c.param[0] = 1e6;
  c.param[1] = 0.1;
  c.param[2] = 0.2;
  c.param[3] = 0.3;
  element_contact_def.assign(1, c);
  element_contact_num = 1;
  build_contact_surface(p.surface);
  p.x = node_xyz;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> push(0.02, 0.07);
  for (int i = 0; i < point_num; i++)
    if (std::fabs(p.x[3 * i + 2] - 1.01) < 1e-9) p.x[3 * i + 2] -= push(rng);
  p.v.assign(p.x.size(), 0.0);
  for (size_t k = 2; k < p.v.size(); k += 3) p.v[k] = -0.1;
  p.mass.assign(p.x.size(), 1.0);
  p.kdiag.assign(p.x.size(), 1e6);
  return p;
}

double indexed_step(const Pressed& p, ContactWork& work, std::vector<double>& force) {
  std::fill(force.begin(), force.end(), 0.0);
  contact_forces(p.surface, p.x.data(), p.v.data(), p.mass.data(), p.kdiag.data(), force.data(),
                 work);
  int contacts = 0;
  for (int h : work.hit) contacts += h >= 0;
  return contacts;
}

// Every node against every triangle in list order, stopping at the first it touches (the
// exact test only: the pass past the edges costs as much again where nothing is touched).
int brute_force_step(const Pressed& p, TriangleGeometry& geo) {
  triangle_geometry(p.surface, p.x.data(), geo);
  int contacts = 0;
  const int triangles = p.surface.tri_count();
#pragma omp parallel for num_threads(std::max(N_THREADS, 1)) schedule(static) reduction(+ : contacts)
  for (int i = 0; i < p.surface.node_count(); i++) {
    ContactPoint at;
    for (int t = 0; t < triangles; t++) {
      if (node_touches_triangle(p.surface, geo, i, t, p.x.data(), 0.0, at)) {
        contacts++;
        break;
      }
    }
  }
  return contacts;
}

void report(benchmark::State& state, const Pressed& p, double contacts) {
  state.counters["contact_nodes"] = p.surface.node_count();
  state.counters["triangles"] = p.surface.tri_count();
  state.counters["contacts"] = contacts;
  state.counters["ns_per_node"] = benchmark::Counter(
      p.surface.node_count() * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_indexed(benchmark::State& state) {
  N_THREADS = 1;
  const Pressed p = pressed_blocks(state.range(0));
  ContactWork work;
  std::vector<double> force(p.x.size());
  double contacts = 0;
  for (auto _ : state) contacts = indexed_step(p, work, force);
  report(state, p, contacts);
}

void BM_brute_force(benchmark::State& state) {
  N_THREADS = 1;
  const Pressed p = pressed_blocks(state.range(0));
  TriangleGeometry geo;
  double contacts = 0;
  for (auto _ : state) contacts = brute_force_step(p, geo);
  report(state, p, contacts);
  ContactWork work;
  std::vector<double> force(p.x.size());
  const auto start = std::chrono::steady_clock::now();
  const int reps = 20;
  for (int k = 0; k < reps; k++) indexed_step(p, work, force);
  const double indexed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
  state.counters["ratio"] = benchmark::Counter(
      indexed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One explicit time step of the same model without contact: internal force, stress update and
// the rest of the step, for comparison with the contact search.
void BM_explicit_step(benchmark::State& state) {
  N_THREADS = 1;
  const Pressed p = pressed_blocks(state.range(0));
  d_time = 1e-7;
  end_time = 1e-3;
  output_frequency = 1000000;
  C_alfa = 0.0;
  gravity_axis = -1;
  gravity_sign = 0;
  plastic_analysis = 0;
  element_contact = 0;
  ti_current = 1;
  {
    QuietStdout quiet;
    explicit_setup();
  }
  int n = 1, stop = 0;
  for (auto _ : state) {
    QuietStdout quiet;
    explicit_steps(n, n + 1, &stop);
    n++;
  }
  {
    QuietStdout quiet;
    explicit_finish();
  }
  report(state, p, 0);
  state.counters.erase("contacts");
  state.counters["elements"] = element_num;
}

BENCHMARK(BM_indexed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_brute_force)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_explicit_step)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
