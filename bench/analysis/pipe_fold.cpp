// The bundled folding pipe (data/pipe_fold.txt with its .ana) run to its end: the wall's crush
// force from the run's history, its distinct peaks (one a fold), how deep a surface node ever gets
// inside an element it does not belong to (checked every 0.1 ms; a node through a fold would be
// deeper than the contact's depth limit), and the wall time of the run.
// Run from anywhere (it works in a directory of its own under /tmp):
//   bench_pipe_fold [threads] [force history file]
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "common/quiet_stdout.h"
#include "model/analysis_info.h"
#include "model/explicit_tables.h"
#include "model/history_table.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/settings.h"

using namespace quarzel;

namespace {

struct Peak {
  double time, force;
};

// Local maxima of the force averaged over 50 microseconds, each the largest within 0.1 ms on
// both sides and standing at least a fifth of itself above the lowest force since the last
// peak (the first above zero): the crush force of a folding tube rises as a fold starts and
// falls as it collapses.
std::vector<Peak> distinct_peaks(const std::vector<double>& t, const std::vector<double>& F) {
  const int n = static_cast<int>(F.size());
  std::vector<double> smooth(n);
  for (int i = 0; i < n; i++) {
    double s = 0.0;
    int c = 0;
    for (int j = 0; j < n; j++)
      if (std::fabs(t[j] - t[i]) <= 2.5e-5) {
        s += F[j];
        c++;
      }
    smooth[i] = s / c;
  }
  std::vector<Peak> peaks;
  double low = 0.0;  // the force rises from nothing as the wall strikes
  for (int i = 0; i < n; i++) {
    low = std::min(low, smooth[i]);
    bool top = true;
    for (int j = 0; j < n && top; j++)
      if (std::fabs(t[j] - t[i]) <= 1e-4 && smooth[j] > smooth[i]) top = false;
    if (!top || i == n - 1) continue;
    if (peaks.empty() || smooth[i] - low >= 0.2 * smooth[i]) {
      peaks.push_back({t[i], smooth[i]});
      low = smooth[i];
    }
  }
  return peaks;
}

// The time and the normal force of the first wall in every row of the run's history table.
void wall_force_history(const HistoryTable& h, std::vector<double>& t, std::vector<double>& F) {
  const int time = h.find(history_column::time);
  int normal = -1;
  for (int c = 0; c < h.column_count() && normal < 0; c++)
    if (h.names[c].rfind("wall_", 0) == 0 && h.names[c].size() > 7 &&
        h.names[c].compare(h.names[c].size() - 7, 7, "_normal") == 0)
      normal = c;
  if (time < 0 || normal < 0) return;
  for (std::size_t r = 0; r < h.row_count(); r++) {
    t.push_back(h.at(r, time));
    F.push_back(h.at(r, normal));
  }
}

// How deep p lies inside the tetrahedron a b c d: the least distance to its four face planes
// (negative outside).
double depth_in_tet(const double* p, const double* const v[4]) {
  static const int kFaces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
  double depth = INFINITY;
  for (int f = 0; f < 4; f++) {
    const double* a = v[kFaces[f][0]];
    const double* b = v[kFaces[f][1]];
    const double* c = v[kFaces[f][2]];
    const double* o = v[f];  // the vertex off this face
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0) return -INFINITY;
    double side = (o[0] - a[0]) * n[0] + (o[1] - a[1]) * n[1] + (o[2] - a[2]) * n[2];
    const double sign = side > 0.0 ? 1.0 : -1.0;
    const double d =
        sign * ((p[0] - a[0]) * n[0] + (p[1] - a[1]) * n[1] + (p[2] - a[2]) * n[2]) / len;
    depth = std::min(depth, d);
  }
  return depth;
}

// A grid of the elements' bounding boxes on the current coordinates, cells as large as the
// largest box edge.
struct ElementGrid {
  double lo[3], cell;
  int n[3];
  std::vector<std::vector<int>> bucket;
  long long key(int i, int j, int k) const {
    return (static_cast<long long>(k) * n[1] + j) * n[0] + i;
  }
};

ElementGrid element_grid(const double* x) {
  ElementGrid g;
  double hi[3];
  for (int a = 0; a < 3; a++) {
    g.lo[a] = INFINITY;
    hi[a] = -INFINITY;
  }
  double edge = 0.0;
  for (int e = 0; e < element_num; e++) {
    double blo[3] = {INFINITY, INFINITY, INFINITY}, bhi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int k = 0; k < 8; k++)
      for (int a = 0; a < 3; a++) {
        const double c =
            x[3 * static_cast<size_t>(ele_node[8 * static_cast<size_t>(e) + k] - 1) + a];
        blo[a] = std::min(blo[a], c);
        bhi[a] = std::max(bhi[a], c);
      }
    for (int a = 0; a < 3; a++) {
      g.lo[a] = std::min(g.lo[a], blo[a]);
      hi[a] = std::max(hi[a], bhi[a]);
      edge = std::max(edge, bhi[a] - blo[a]);
    }
  }
  g.cell = edge > 0.0 ? edge : 1.0;
  for (int a = 0; a < 3; a++) g.n[a] = static_cast<int>((hi[a] - g.lo[a]) / g.cell) + 1;
  g.bucket.assign(static_cast<size_t>(g.n[0]) * g.n[1] * g.n[2], {});
  for (int e = 0; e < element_num; e++) {
    double c[3] = {0, 0, 0};
    for (int k = 0; k < 8; k++)
      for (int a = 0; a < 3; a++)
        c[a] += x[3 * static_cast<size_t>(ele_node[8 * static_cast<size_t>(e) + k] - 1) + a] / 8;
    int idx[3];
    for (int a = 0; a < 3; a++) idx[a] = static_cast<int>((c[a] - g.lo[a]) / g.cell);
    g.bucket[g.key(idx[0], idx[1], idx[2])].push_back(e);
  }
  return g;
}

// The deepest that a surface node lies inside an element it is not a node of (split into six
// tetrahedra around its diagonal), on the current coordinates.
double deepest_surface_node(const ExplicitState& s) {
  static const int kTets[6][4] = {{1, 0, 3, 7}, {1, 3, 2, 7}, {1, 2, 6, 7},
                                  {1, 6, 5, 7}, {1, 5, 4, 7}, {1, 4, 0, 7}};
  const double* x = node_cur.data();
  const ElementGrid g = element_grid(x);
  double deepest = 0.0;
#pragma omp parallel for reduction(max : deepest) schedule(dynamic, 64)
  for (int i = 0; i < s.contact.node_count(); i++) {
    const int node = s.contact.node[i];
    const double* p = &x[3 * static_cast<size_t>(node - 1)];
    int c[3];
    for (int a = 0; a < 3; a++) c[a] = static_cast<int>((p[a] - g.lo[a]) / g.cell);
    for (int dk = -1; dk <= 1; dk++)
      for (int dj = -1; dj <= 1; dj++)
        for (int di = -1; di <= 1; di++) {
          const int ii = c[0] + di, jj = c[1] + dj, kk = c[2] + dk;
          if (ii < 0 || jj < 0 || kk < 0 || ii >= g.n[0] || jj >= g.n[1] || kk >= g.n[2]) continue;
          for (int e : g.bucket[g.key(ii, jj, kk)]) {
            const int* v = &ele_node[8 * static_cast<size_t>(e)];
            bool own = false;
            for (int k = 0; k < 8; k++) own |= v[k] == node;
            if (own) continue;
            for (const auto& t : kTets) {
              const double* corner[4];
              for (int k = 0; k < 4; k++) corner[k] = &x[3 * static_cast<size_t>(v[t[k]] - 1)];
              deepest = std::max(deepest, depth_in_tet(p, corner));
            }
          }
        }
  }
  return deepest;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : omp_get_max_threads();
  const char* history = argc > 2 ? argv[2] : nullptr;
  const std::string source = QUARZEL_SOURCE_DIR;
  char dir[] = "/tmp/pipe_fold_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  std::snprintf(model_file_name, sizeof model_file_name, "%s/data/pipe_fold.txt", source.c_str());
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<double> t, F;
  int stop = 0, steps = 0;
  double stable = 0.0, deepest = 0.0;  // of a surface node inside another element, every 0.1 ms
  {
    quarzel_bench::QuietStdout quiet;
    N_THREADS = threads;
    MEMORY_SIZE = 8000;
    FREE_HD_SIZE = 50000;
    std::strcpy(ORDERING_TYPE, "LMAX");
    if (!load_model()) return 1;
    load_analysis_info();
    ana_type = AnalysisType::explicit_dynamics;
    ti_current = 1;
    if (!explicit_setup()) return 1;
    ExplicitState& s = explicit_state;
    stable = s.stable_step;
    steps = s.time_num;
    const int every = std::max(1, static_cast<int>(std::lround(1e-4 / d_time)));
    for (int n = 1; n < s.time_num && stop == 0; n += every) {
      explicit_steps(n, std::min(n + every, s.time_num), &stop);
      deepest = std::max(deepest, deepest_surface_node(s));
    }
  }
  const double run_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  deepest = std::max(deepest, deepest_surface_node(explicit_state));
  {
    quarzel_bench::QuietStdout quiet;
    explicit_finish();
  }
  wall_force_history(run_history, t, F);
  const std::vector<Peak> peaks = distinct_peaks(t, F);
  std::fprintf(stderr, "pipe_fold: %d elements, %d steps of %.3e s (stable %.3e s), %d threads\n",
               element_num, steps, d_time, stable, threads);
  std::fprintf(stderr, "  run %s after %.1f s (set-up and steps)\n",
               stop == 0 ? "ended" : "STOPPED", run_seconds);
  for (const Peak& p : peaks)
    std::fprintf(stderr, "  peak %.1f kN at %.3f ms (wall travel %.1f mm)\n", p.force / 1e3,
                 p.time * 1e3, p.time * 20.0 * 1e3);
  std::fprintf(stderr,
               "  distinct force peaks: %zu; deepest surface node inside another element: %.3f mm "
               "(checked every 0.1 ms)\n",
               peaks.size(), deepest * 1e3);
  if (history) {
    std::FILE* fp = std::fopen(history, "w");
    if (fp) {
      for (size_t k = 0; k < t.size(); k++) std::fprintf(fp, "%.6e %.6e\n", t[k], F[k]);
      std::fclose(fp);
    }
  }
  return 0;
}
