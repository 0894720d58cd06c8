#include "analysis/wall_forces.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/ordered_sums.h"
#include "model/explicit_tables.h"
#include "model/expression.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// Values below the floor give 0, so friction does not flip back and forth on a node that is almost
// at rest.
double sign_above(double v, double floor) {
  if (std::fabs(v) < floor) return 0.0;
  return v > 0.0 ? 1.0 : -1.0;
}

// Where a wall is at the current `time` and how fast it moves: its displacement o and its
// velocity over the last time step, (o(time) - o(time - d_time)) / d_time.
struct WallMotion {
  double o[3];
  double v[3];
};

WallMotion wall_motion(const RigidWall& w) {
  WallMotion m;
  for (int k = 0; k < 3; k++) m.o[k] = evaluate(w.motion_expr[k]);
  const double now = time;
  time = now - d_time;
  for (int k = 0; k < 3; k++) {
    const double before = d_time > 0.0 ? evaluate(w.motion_expr[k]) : m.o[k];
    m.v[k] = d_time > 0.0 ? (m.o[k] - before) / d_time : 0.0;
  }
  time = now;
  return m;
}

// The force of one wall on one node: the part along the surface normal (spring and damper) and
// the friction; both zero when the node is out of the wall's reach.
struct NodeWallForce {
  double normal[3] = {0.0, 0.0, 0.0};
  double friction[3] = {0.0, 0.0, 0.0};
};

// Plane at the minimum of axis a (moved by o): spring N = (P - x_a) k and damping on the node's
// velocity relative to the wall along a, friction -sign(s_j) |s_j| / |s| mu |N| along the two
// tangential axes, s the slip (relative tangential velocity).
bool plane_force(const RigidWall& w, const WallMotion& wm, int b, int c, const double* x,
                 const double* v, const double* m, const double* k_d, NodeWallForce& f) {
  const int a = w.axis;
  const double* o = wm.o;
  const double P = w.region[2 * a] + o[a];
  for (int j : {b, c})
    if (!(x[j] >= w.region[2 * j] + o[j] - 1e-6 && x[j] <= w.region[2 * j + 1] + o[j] + 1e-6))
      return false;
  const double t = w.param[0];
  const bool inside = w.side > 0 ? (x[a] >= P - t && x[a] <= P) : (x[a] >= P && x[a] <= P + t);
  if (!inside) return false;
  const double mu = w.param[1], zeta = w.param[2], k = w.param[3];
  const double N = (P - x[a]) * k;
  const double s[3] = {v[0] - wm.v[0], v[1] - wm.v[1], v[2] - wm.v[2]};
  f.normal[a] = N - 2.0 * zeta * std::sqrt(k_d[a] * m[a]) * s[a];
  const double speed = std::sqrt(s[b] * s[b] + s[c] * s[c]);
  if (speed == 0.0) return true;
  for (int j : {b, c})
    f.friction[j] = -sign_above(s[j], 1e-5) * (std::fabs(s[j]) / speed) * mu * std::fabs(N);
  return true;
}

// Cylinder of radius R along axis a from the (moved) axis point over the length L: radial spring,
// damping 2 zeta sqrt(k_d m) on the radial velocity relative to the wall, friction across the
// axis against the relative slip.
bool cylinder_force(const RigidWall& w, const WallMotion& wm, int b, int c, const double* x,
                    const double* v, const double* m, const double* k_d, NodeWallForce& f) {
  const int a = w.axis;
  const double* o = wm.o;
  const double q[3] = {w.region[0] + o[0], w.region[1] + o[1], w.region[2] + o[2]};
  const double R = w.region[3], L = w.region[4], t = w.param[0];
  if (!(x[a] >= q[a] - 1e-6 && x[a] <= q[a] + L + 1e-6)) return false;
  const double db = x[b] - q[b], dc = x[c] - q[c];
  const double r = std::sqrt(db * db + dc * dc);
  const bool inside = w.side < 0 ? (r >= R && r <= R + t) : (r >= R - t && r <= R);
  if (!inside || r == 0.0) return false;
  const double mu = w.param[1], zeta = w.param[2], k = w.param[3];
  const double radial = (R - r) * k / r;
  const double N = std::fabs(r - R) * k;
  const double sb = v[b] - wm.v[b], sc = v[c] - wm.v[c];
  const double nb = db / r, nc = dc / r, approach = sb * nb + sc * nc;
  f.normal[b] = radial * db - 2.0 * zeta * std::sqrt(k_d[b] * m[b]) * approach * nb;
  f.normal[c] = radial * dc - 2.0 * zeta * std::sqrt(k_d[c] * m[c]) * approach * nc;
  f.friction[b] = -sign_above(sb, 1e-10) * std::fabs(dc / r) * mu * N;
  f.friction[c] = -sign_above(sc, 1e-10) * std::fabs(db / r) * mu * N;
  return true;
}

// The other two axes of a wall's axis a, b < c.
void tangent_axes(int a, int& b, int& c) {
  b = a == 0 ? 1 : 0;
  c = a == 2 ? 1 : 2;
}

bool node_wall_force(const RigidWall& w, const WallMotion& wm, const double* x, const double* v,
                     const double* m, const double* k_d, NodeWallForce& f) {
  int b, c;
  tangent_axes(w.axis, b, c);
  if (w.wall_type == 1) return plane_force(w, wm, b, c, x, v, m, k_d, f);
  if (w.wall_type == 2) return cylinder_force(w, wm, b, c, x, v, m, k_d, f);
  return false;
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

namespace {

// A plane travels along the way it pushes; a cylinder by the length of its displacement.
double wall_travel(const RigidWall& w, const WallMotion& wm) {
  return w.wall_type == 1 ? w.side * wm.o[w.axis]
                          : std::sqrt(wm.o[0] * wm.o[0] + wm.o[1] * wm.o[1] + wm.o[2] * wm.o[2]);
}

// One wall's forces into result, and its totals (force 3, friction 3, normal part, nodes
// touched) summed in node order.
WallTotal add_wall_forces_and_totals(const RigidWall& w, const WallMotion& wm, double* result,
                                     const double* x, const double* v, const double* m,
                                     const double* k_d) {
  WallTotal t;
  t.travel = wall_travel(w, wm);
  const auto sum = ordered_sums<8>(
      point_num,
      [&](long long n, auto& acc) {
        const size_t p = 3 * static_cast<size_t>(n);
        NodeWallForce f;
        if (!node_wall_force(w, wm, x + p, v + p, m + p, k_d + p, f)) return;
        for (int k = 0; k < 3; k++) {
          result[p + k] += f.normal[k] + f.friction[k];
          acc[k] += f.normal[k] + f.friction[k];
          acc[3 + k] += f.friction[k];
        }
        acc[6] += w.wall_type == 1
                      ? w.side * f.normal[w.axis]
                      : std::sqrt(f.normal[0] * f.normal[0] + f.normal[1] * f.normal[1] +
                                  f.normal[2] * f.normal[2]);
        acc[7] += 1.0;
      },
      kNodeGrain);
  for (int k = 0; k < 3; k++) t.force[k] = sum[k];
  t.friction = std::sqrt(sum[3] * sum[3] + sum[4] * sum[4] + sum[5] * sum[5]);
  t.normal = sum[6];
  t.nodes = static_cast<int>(sum[7]);
  return t;
}

}  // namespace

void wall_forces(double* result, const double* x, const double* v, const double* m,
                 const double* k_d, std::vector<WallTotal>* totals) {
  if (totals != nullptr) totals->assign(rigid_wall_num, WallTotal());
  for (int i = 0; i < rigid_wall_num; i++) {
    const RigidWall& w = rigid_wall[i];
    if (w.axis < 0 || w.axis > 2) continue;
    const WallMotion wm = wall_motion(w);
    if (totals != nullptr) {
      (*totals)[i] = add_wall_forces_and_totals(w, wm, result, x, v, m, k_d);
      continue;
    }
    parallel_items(point_num, kNodeGrain, [&](long long n) {
      const size_t p = 3 * static_cast<size_t>(n);
      NodeWallForce f;
      if (!node_wall_force(w, wm, x + p, v + p, m + p, k_d + p, f)) return;
      for (int k = 0; k < 3; k++) result[p + k] += f.normal[k] + f.friction[k];
    });
  }
}

}  // namespace quarzel
