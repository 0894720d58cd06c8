// Throughput of the explicit time step on a 10^5-element hexahedral block (100 x 50 x 20 steel
// elements, base held, plasticity on, a rigid wall pressing the top): time steps per second,
// integration-point updates per second (8 points per element and step, each with its stress
// update and its share of the internal force; the whole step's time counts) and
// the parallel efficiency, for 1, 2, 4 and all threads. The one-thread state is compared bit
// for bit with every other thread count. Run: bench_explicit_step [steps per thread count]
// [largest thread count]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "common/quiet_stdout.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/settings.h"

using namespace quarzel;

namespace {

constexpr int kNx = 100, kNy = 50, kNz = 20;
constexpr double kCell = 0.01;

int node_id(int i, int j, int k) {
  return i + (kNx + 1) * (j + (kNy + 1) * k) + 1;
}

void install_block() {
  static const int natural[8][3] = {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1},
                                    {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  node_xyz.clear();
  ele_node.clear();
  for (int k = 0; k <= kNz; k++)
    for (int j = 0; j <= kNy; j++)
      for (int i = 0; i <= kNx; i++)
        for (double x : {i * kCell, j * kCell, k * kCell}) node_xyz.push_back(x);
  for (int k = 0; k < kNz; k++)
    for (int j = 0; j < kNy; j++)
      for (int i = 0; i < kNx; i++)
        for (const auto& r : natural) ele_node.push_back(node_id(i + r[0], j + r[1], k + r[2]));
  element_type = 0;
  point_num = static_cast<int>(node_xyz.size() / 3);
  element_num = kNx * kNy * kNz;
  fn = 3 * point_num;
  p_ele_part_id.assign(element_num, 0);
  part.assign(1, PartInfo{});
  part_num = 1;
  part_ele_end.assign(1, element_num);
  material.assign(1, Material{});
  material[0].E = 2.06e11;
  material[0].nyu = 0.3;
  material[0].p = 7800;
  material[0].G = 7.923e10;
  material[0].Sy = 2.35e8;
  material_num = 1;
  BoundaryCondition base{};
  base.axis = 2;
  bc.assign(1, base);
  bc_num = 1;
  force_num = 0;
  rigid_element_num = 0;
}

void install_run() {
  d_time = 1e-7;
  end_time = 1e-5;  // 101 steps, one frame: the history file is not written
  output_frequency = 1000000;
  plastic_analysis = 1;
  gravity_axis = -1;
  RigidWall w{};
  w.wall_type = 1;
  w.axis = 2;
  w.side = -1;
  const double p[4] = {2e-3, 0.3, 0.1, 1e8};
  std::memcpy(w.param, p, sizeof p);
  const double region[6] = {-1, 2, -1, 2, kNz * kCell, 1};
  std::memcpy(w.region, region, sizeof region);
  std::strcpy(w.motion_expr[0], "0");
  std::strcpy(w.motion_expr[1], "0");
  std::strcpy(w.motion_expr[2], "-20*time");
  rigid_wall.assign(1, w);
  rigid_wall_num = 1;
  ana_type = 3;
  ti_current = 1;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::min(std::atoi(argv[1]), 90)) : 10;
  const int all = argc > 2 ? std::atoi(argv[2]) : omp_get_num_procs();
  std::vector<int> counts;
  for (int t : {1, 2, 4})
    if (t <= all) counts.push_back(t);
  if (all > 4) counts.push_back(all);
  std::fprintf(stderr, "explicit step, %d hexahedra, %d steps per thread count\n", kNx * kNy * kNz,
               steps);
  std::vector<double> reference;
  double one_thread = 0.0;
  for (int threads : counts) {
    install_block();
    install_run();
    N_THREADS = threads;
    double step_time = 0.0;
    {
      quarzel_bench::QuietStdout quiet;
      explicit_setup();
      int stop = 0;
      explicit_steps(1, 3, &stop);  // first touch of the state
      const auto t0 = std::chrono::steady_clock::now();
      explicit_steps(3, 3 + steps, &stop);
      step_time = seconds_since(t0) / steps;
    }
    const bool same = reference.empty() || std::memcmp(reference.data(), node_cur.data(),
                                                       node_cur.size() * sizeof(double)) == 0;
    if (reference.empty()) {
      reference = node_cur;
      one_thread = step_time;
    }
    const double updates = 8.0 * element_num / step_time;
    std::fprintf(stderr,
                 "  threads %2d: %7.2f steps/s  %.3e point updates/s (%.3e per thread)  "
                 "efficiency %5.1f%%  same bits as 1 thread: %s\n",
                 threads, 1.0 / step_time, updates, updates / threads,
                 100.0 * one_thread / (step_time * threads), same ? "yes" : "NO");
  }
  return 0;
}
