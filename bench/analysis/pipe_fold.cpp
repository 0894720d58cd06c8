// The bundled folding pipe (data/pipe_fold.txt with its .ana) run to its end: the wall's crush
// force every 10 microseconds, its distinct peaks (one a fold), the surface nodes that end up
// inside an element they do not belong to (a node through a fold), and the wall time of the run.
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
#include "analysis/wall_forces.h"
#include "common/quiet_stdout.h"
#include "model/analysis_info.h"
#include "model/explicit_tables.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/read_setting_file.h"
#include "model/settings.h"

using namespace quarzel;

namespace {

// Total force along z that the walls apply on the current state.
double wall_force_z(const ExplicitState& s) {
  std::vector<double> f(fn_free, 0.0);
  wall_forces(f.data(), node_cur.data(), s.v_full.data(), s.m_full.data(), s.k_full.data());
  double total = 0.0;
  for (int n = 0; n < point_num; n++) total += f[3 * static_cast<size_t>(n) + 2];
  return -total;
}

struct Peak {
  double time, force;
};

// Local maxima of the force averaged over 50 microseconds, each the largest within 0.1 ms on
// both sides and standing at least a fifth of itself above the lowest force since the last
// peak: the crush force of a folding tube rises as a fold starts and falls as it collapses.
std::vector<Peak> distinct_peaks(const std::vector<double>& t, const std::vector<double>& F) {
  const int n = static_cast<int>(F.size());
  std::vector<double> smooth(n);
  for (int i = 0; i < n; i++) {
    double s = 0.0;
    int c = 0;
    for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 2); j++, c++) s += F[j];
    smooth[i] = s / c;
  }
  std::vector<Peak> peaks;
  double low = INFINITY;
  for (int i = 0; i < n; i++) {
    low = std::min(low, smooth[i]);
    bool top = true;
    for (int j = 0; j < n && top; j++)
      if (std::fabs(t[j] - t[i]) <= 1e-4 && smooth[j] > smooth[i]) top = false;
    if (!top || i == 0 || i == n - 1) continue;
    if (peaks.empty() || smooth[i] - low >= 0.2 * smooth[i]) {
      peaks.push_back({t[i], smooth[i]});
      low = smooth[i];
    }
  }
  return peaks;
}

// Barycentric test of p in the tetrahedron a b c d: inside by more than eps of each face.
bool inside_tet(const double* p, const double* a, const double* b, const double* c, const double* d,
                double eps) {
  auto det = [](const double* o, const double* x, const double* y, const double* z) {
    const double u[3] = {x[0] - o[0], x[1] - o[1], x[2] - o[2]};
    const double v[3] = {y[0] - o[0], y[1] - o[1], y[2] - o[2]};
    const double w[3] = {z[0] - o[0], z[1] - o[1], z[2] - o[2]};
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
           u[2] * (v[0] * w[1] - v[1] * w[0]);
  };
  const double V = det(a, b, c, d);
  if (V == 0.0) return false;
  const double l[4] = {det(p, b, c, d) / V, det(a, p, c, d) / V, det(a, b, p, d) / V,
                       det(a, b, c, p) / V};
  for (double x : l)
    if (!(x > eps)) return false;
  return true;
}

// Surface nodes (of the contact surface) that lie inside an element they are not a node of,
// deeper than a hundredth of its barycentric size, on the current coordinates.
int nodes_through_a_fold(const ExplicitState& s) {
  // Six tetrahedra of the hexahedron around its diagonal 1-7 (local nodes).
  static const int kTets[6][4] = {{1, 0, 3, 7}, {1, 3, 2, 7}, {1, 2, 6, 7},
                                  {1, 6, 5, 7}, {1, 5, 4, 7}, {1, 4, 0, 7}};
  const double* x = node_cur.data();
  int through = 0;
#pragma omp parallel for reduction(+ : through) schedule(dynamic, 64)
  for (int i = 0; i < s.contact.node_count(); i++) {
    const int node = s.contact.node[i];
    const double* p = &x[3 * static_cast<size_t>(node - 1)];
    for (int e = 0; e < element_num; e++) {
      const int* v = &ele_node[8 * static_cast<size_t>(e)];
      bool own = false, near = true;
      for (int k = 0; k < 8; k++) own |= v[k] == node;
      if (own) continue;
      for (int a = 0; a < 3 && near; a++) {
        double lo = INFINITY, hi = -INFINITY;
        for (int k = 0; k < 8; k++) {
          lo = std::min(lo, x[3 * static_cast<size_t>(v[k] - 1) + a]);
          hi = std::max(hi, x[3 * static_cast<size_t>(v[k] - 1) + a]);
        }
        near = p[a] > lo && p[a] < hi;
      }
      if (!near) continue;
      bool inside = false;
      for (const auto& t : kTets)
        inside |= inside_tet(p, &x[3 * static_cast<size_t>(v[t[0]] - 1)],
                             &x[3 * static_cast<size_t>(v[t[1]] - 1)],
                             &x[3 * static_cast<size_t>(v[t[2]] - 1)],
                             &x[3 * static_cast<size_t>(v[t[3]] - 1)], 0.01);
      if (inside) {
        through++;
        break;
      }
    }
  }
  return through;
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
  double stable = 0.0;
  {
    quarzel_bench::QuietStdout quiet;
    N_THREADS = threads;
    MEMORY_SIZE = 8000;
    FREE_HD_SIZE = 50000;
    std::strcpy(ORDERING_TYPE, "LMAX");
    if (!load_model()) return 1;
    load_analysis_info();
    ana_type = 3;
    ti_current = 1;
    if (!explicit_setup()) return 1;
    ExplicitState& s = explicit_state;
    stable = s.stable_step;
    steps = s.time_num;
    const int every = std::max(1, static_cast<int>(std::lround(1e-5 / d_time)));
    for (int n = 1; n < s.time_num && stop == 0; n += every) {
      explicit_steps(n, std::min(n + every, s.time_num), &stop);
      t.push_back(quarzel::time);
      F.push_back(wall_force_z(s));
    }
  }
  const double run_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const int through = nodes_through_a_fold(explicit_state);
  {
    quarzel_bench::QuietStdout quiet;
    explicit_finish();
  }
  const std::vector<Peak> peaks = distinct_peaks(t, F);
  std::fprintf(stderr, "pipe_fold: %d elements, %d steps of %.3e s (stable %.3e s), %d threads\n",
               element_num, steps, d_time, stable, threads);
  std::fprintf(stderr, "  run %s after %.1f s (set-up and steps)\n",
               stop == 0 ? "ended" : "STOPPED", run_seconds);
  for (const Peak& p : peaks)
    std::fprintf(stderr, "  peak %.1f kN at %.3f ms (wall travel %.1f mm)\n", p.force / 1e3,
                 p.time * 1e3, p.time * 20.0 * 1e3);
  std::fprintf(stderr, "  distinct force peaks: %zu; surface nodes inside another element: %d\n",
               peaks.size(), through);
  if (history) {
    std::FILE* fp = std::fopen(history, "w");
    if (fp) {
      for (size_t k = 0; k < t.size(); k++) std::fprintf(fp, "%.6e %.6e\n", t[k], F[k]);
      std::fclose(fp);
    }
  }
  return 0;
}
