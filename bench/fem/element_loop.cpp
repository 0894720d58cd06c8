// Throughput of the element routines, of the element loop into compressed rows and of stress
// recovery on structured meshes (elements per second). Run: bench_element_loop (figures on
// stderr)
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "fem/dmat.h"
#include "fem/element_matrices.h"
#include "fem/stress_recovery.h"
#include "model/model_store.h"
#include "model/settings.h"

using namespace quarzel;

namespace {

// Fills the global material and part tables with one entry each. install_grid gives every element
// part index 0, so that entry must exist before a routine looks up an element's part.
void install_material() {
  material.assign(1, Material{});
  material[0].E = 210e9;
  material[0].nyu = 0.3;
  material[0].p = 7850;
  material_num = 1;
  part.assign(1, PartInfo{});
  part_num = 1;
}

// Numbers count from 1 with i fastest, then j, then k, matching the order in which install_grid
// pushes the corner coordinates. With n = 2, (1, 1, 0) is 1 + 3 * 1 + 1 = 5.
int node_id(int i, int j, int k, int n) {
  return i + (n + 1) * (j + (n + 1) * k) + 1;
}

// n^3 slightly skewed hexahedra, or 6 n^3 tetrahedra (10-node when quadratic).
void install_grid(int n, int type) {
  // Cell offsets of the eight hexahedron nodes in local order; nodes m and m + 4 differ only in i.
  static const int natural[8][3] = {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1},
                                    {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  // Each row is an order of stepping along the three axes from a cell's low corner to its high
  // one. The six paths give six tetrahedra that share this diagonal and fill the cell, and faces
  // match between neighbouring cells.
  static const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  static const int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  node_xyz.clear();
  ele_node.clear();
  for (int k = 0; k <= n; k++)
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++) {
        // The offsets shear the grid without changing a cell's volume of 1, so the elements are
        // not plain boxes.
        node_xyz.push_back(i + 0.1 * j);
        node_xyz.push_back(j + 0.05 * k);
        node_xyz.push_back(k);
      }
  // Kept for the whole grid, not per cell, so that tetrahedra meeting at an edge share one
  // mid-edge node.
  std::map<std::pair<int, int>, int> mid;
  for (int k = 0; k < n; k++)
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        if (type == 0) {
          for (const auto& r : natural)
            ele_node.push_back(node_id(i + r[0], j + r[1], k + r[2], n));
          continue;
        }
        for (const auto& p : perm) {
          int v[3] = {i, j, k};
          int c[4];
          c[0] = node_id(v[0], v[1], v[2], n);
          // For the order {1, 0, 2} in the first cell with n = 2 the corners are 1, 4, 5 and 14.
          for (int s = 0; s < 3; s++) {
            v[p[s]]++;
            c[s + 1] = node_id(v[0], v[1], v[2], n);
          }
          ele_node.insert(ele_node.end(), c, c + 4);
          if (type == 1) continue;
          for (const auto& ed : edge) {
            // The smaller number goes first, so an edge met from either end finds the same entry.
            const auto key = std::minmax(c[ed[0]], c[ed[1]]);
            auto it = mid.find(key);
            if (it == mid.end()) {
              for (int a = 0; a < 3; a++)
                node_xyz.push_back(
                    0.5 * (node_xyz[3 * (key.first - 1) + a] + node_xyz[3 * (key.second - 1) + a]));
              // The coordinates are already appended, so the size divided by 3 is the new node's
              // number counted from 1: 28 for the first one after the 27 corners of n = 2.
              it = mid.emplace(key, static_cast<int>(node_xyz.size() / 3)).first;
            }
            ele_node.push_back(it->second);
          }
        }
      }
  // Set before nodes_per_element(), which takes no argument and so depends on the global type; the
  // element count below divides by its result.
  element_type = static_cast<ElementType>(type);
  point_num = static_cast<int>(node_xyz.size() / 3);
  const int npe = nodes_per_element();
  element_num = static_cast<int>(ele_node.size()) / npe;
  p_ele_part_id.assign(element_num, 0);
  fn = fn_free = 3 * point_num;
}

struct Rows {
  std::vector<int> row_len, row_start, cols;
};

// The sets drop neighbours met through several elements and keep the columns ascending. Rows are
// full, not one triangle, and count from 0: a hexahedral node inside the grid has 27 neighbours
// with itself, so 81 columns in each of its three rows.
Rows rows_of_mesh() {
  const int npe = nodes_per_element();
  std::vector<std::set<int>> nb(point_num);
  for (int e = 0; e < element_num; e++)
    for (int a = 0; a < npe; a++)
      for (int b = 0; b < npe; b++) nb[ele_node[npe * e + a] - 1].insert(ele_node[npe * e + b] - 1);
  Rows r;
  for (int node = 0; node < point_num; node++)
    for (int c = 0; c < 3; c++) {
      r.row_start.push_back(static_cast<int>(r.cols.size()));
      for (int m : nb[node])
        for (int a = 0; a < 3; a++) r.cols.push_back(3 * m + a);
      r.row_len.push_back(static_cast<int>(r.cols.size()) - r.row_start.back());
    }
  return r;
}

// Cycles through the elements of a small mesh, one per iteration, so the iteration rate is the
// element rate.
void BM_element_KM(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  install_material();
  install_grid(2, type);
  DmatTable D;
  make_Dmat(D);
  TNT::Array2D<double> K, M;
  int e = 0;
  for (auto _ : state) {
    element_KM(e, node_xyz.data(), D, K, M);
    benchmark::DoNotOptimize(K[0][0]);
    e = (e + 1) % element_num;
  }
  state.counters["elements/s"] =
      benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_element_KM)->Arg(0)->Arg(1)->Arg(2);

void BM_calculate_KM_sparse(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  install_material();
  install_grid(static_cast<int>(state.range(1)), type);
  const Rows r = rows_of_mesh();
  DmatTable D;
  make_Dmat(D);
  std::vector<double> K(r.cols.size()), M(r.cols.size());
  N_THREADS = static_cast<int>(state.range(2));
  for (auto _ : state)
    calculate_KM_sparse(r.row_len.data(), r.row_start.data(), r.cols.data(), K.data(), M.data(), D,
                        nodes_per_element());
  // One iteration handles the whole mesh, hence the factor element_num. The rate uses wall time
  // through UseRealTime, as the main thread's CPU time would not show the work of the other
  // threads.
  state.counters["elements/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * element_num, benchmark::Counter::kIsRate);
  state.counters["dof"] = 3.0 * point_num;
}
// (element type, cells per edge, threads)
BENCHMARK(BM_calculate_KM_sparse)
    ->Args({0, 20, 1})
    ->Args({0, 20, 6})
    ->Args({1, 12, 1})
    ->Args({2, 8, 1})
    ->Args({2, 8, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_stress_recovery(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  install_material();
  install_grid(static_cast<int>(state.range(1)), type);
  DmatTable D;
  make_Dmat(D);
  mode_vec.assign(6 * static_cast<size_t>(fn_free), 0.0);
  // The pattern repeats every 7 values, which is no multiple of the 3 components, so neighbouring
  // nodes move differently and the strains do not vanish.
  for (int i = 0; i < fn_free; i++) mode_vec[i] = 1e-3 * (i % 7);
  N_THREADS = static_cast<int>(state.range(2));
  for (auto _ : state) {
    // The three stages are timed together, so the figure is for the whole chain.
    element_stress_strain(D);
    mean_stress_strain(nodes_per_element());
    cal_mises_stress();
  }
  state.counters["elements/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * element_num, benchmark::Counter::kIsRate);
}
// (element type, cells per edge, threads)
BENCHMARK(BM_stress_recovery)
    ->Args({0, 20, 1})
    ->Args({0, 20, 6})
    ->Args({1, 12, 1})
    ->Args({2, 8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// The routines log to stdout; the figures go to stderr so that the log can be discarded.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  benchmark::ConsoleReporter reporter;
  // Without this the reporter would write to stdout, which now leads to /dev/null.
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
