#include "analysis/wall_forces.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/loop_threads.h"
#include "model/explicit_tables.h"
#include "model/expression.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

double sign_above(double v, double floor) {
  if (std::fabs(v) < floor) return 0.0;
  return v > 0.0 ? 1.0 : -1.0;
}

// Plane at the minimum of axis a (moved by o): spring N = (P - x_a) k and damping along a,
// friction -sign(v_j) |v_j| / |v_t| mu |N| along the two tangential axes.
void plane_force(const RigidWall& w, const double o[3], int b, int c, const double* x,
                 const double* v, const double* m, const double* k_d, double* f) {
  const int a = w.axis;
  const double P = w.region[2 * a] + o[a];
  for (int j : {b, c})
    if (!(x[j] >= w.region[2 * j] + o[j] - 1e-6 && x[j] <= w.region[2 * j + 1] + o[j] + 1e-6))
      return;
  const double t = w.param[0];
  const bool inside = w.side > 0 ? (x[a] >= P - t && x[a] <= P) : (x[a] >= P && x[a] <= P + t);
  if (!inside) return;
  const double mu = w.param[1], zeta = w.param[2], k = w.param[3];
  const double N = (P - x[a]) * k;
  f[a] += N - 2.0 * zeta * std::sqrt(k_d[a] * m[a]) * v[a];
  const double speed = std::sqrt(v[b] * v[b] + v[c] * v[c]);
  if (speed == 0.0) return;
  for (int j : {b, c})
    f[j] += -sign_above(v[j], 1e-5) * (std::fabs(v[j]) / speed) * mu * std::fabs(N);
}

// Cylinder of radius R along axis a from the (moved) axis point over the length L: radial spring
// and damping, friction across the axis.
void cylinder_force(const RigidWall& w, const double o[3], int b, int c, const double* x,
                    const double* v, const double* m, double* f) {
  const int a = w.axis;
  const double q[3] = {w.region[0] + o[0], w.region[1] + o[1], w.region[2] + o[2]};
  const double R = w.region[3], L = w.region[4], t = w.param[0];
  if (!(x[a] >= q[a] - 1e-6 && x[a] <= q[a] + L + 1e-6)) return;
  const double db = x[b] - q[b], dc = x[c] - q[c];
  const double r = std::sqrt(db * db + dc * dc);
  const bool inside = w.side < 0 ? (r >= R && r <= R + t) : (r >= R - t && r <= R);
  if (!inside || r == 0.0) return;
  const double mu = w.param[1], zeta = w.param[2], k = w.param[3];
  const double radial = (R - r) * k / r;
  const double N = std::fabs(r - R) * k;
  f[b] +=
      radial * db - 2.0 * zeta * m[b] * v[b] - sign_above(v[b], 1e-10) * std::fabs(dc / r) * mu * N;
  f[c] +=
      radial * dc - 2.0 * zeta * m[c] * v[c] - sign_above(v[c], 1e-10) * std::fabs(db / r) * mu * N;
}

}  // namespace

bool check_rigid_walls() {
  bool ok = true;
  for (int i = 0; i < rigid_wall_num; i++) {
    const RigidWall& w = rigid_wall[i];
    if (w.axis < 0 || w.axis > 2) {
      report_error(
          "Error: rigid wall %d (%s): axis \"%s\" is not x, y or z; a wall needs the normal "
          "axis of a plane or the axis of a cylinder\n",
          i, w.name, w.axis_name);
      ok = false;
    }
    if (w.wall_type != 1 && w.wall_type != 2) {
      report_error("Error: rigid wall %d (%s): type \"%s\" is neither a plane nor a cylinder\n", i,
                   w.name, w.wall_type_name);
      ok = false;
    }
  }
  return ok;
}

void wall_forces(double* result, const double* x, const double* v, const double* m,
                 const double* k_d) {
  for (int i = 0; i < rigid_wall_num; i++) {
    const RigidWall& w = rigid_wall[i];
    if (w.axis < 0 || w.axis > 2) continue;
    const double o[3] = {evaluate(w.motion_expr[0]), evaluate(w.motion_expr[1]),
                         evaluate(w.motion_expr[2])};
    const int b = w.axis == 0 ? 1 : 0, c = w.axis == 2 ? 1 : 2;
    parallel_items(point_num, kNodeGrain, [&](long long n) {
      const size_t p = 3 * static_cast<size_t>(n);
      if (w.wall_type == 1)
        plane_force(w, o, b, c, x + p, v + p, m + p, k_d + p, result + p);
      else if (w.wall_type == 2)
        cylinder_force(w, o, b, c, x + p, v + p, m + p, result + p);
    });
  }
}

}  // namespace quarzel
