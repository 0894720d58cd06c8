#include "viewer/view_fit.h"

#include <algorithm>
#include <cmath>

#include "model/explicit_tables.h"
#include "model/expression.h"
#include "model/model_store.h"
#include "viewer/force_arrow.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

constexpr double half_fovy = 15.0 * M_PI / 180.0;
// Share of the view's half-width and half-height the framed box may take.
constexpr double fit_margin = 0.9;

void add_point(double box[6], const double p[3]) {
  for (int c = 0; c < 3; c++) {
    if (!std::isfinite(p[c])) return;
  }
  for (int c = 0; c < 3; c++) {
    box[c] = std::min(box[c], p[c]);
    box[3 + c] = std::max(box[3 + c], p[c]);
  }
}

// The rectangle normal to `axis` at `level` over lo..hi on the two other axes.
void add_rectangle(double box[6], int axis, double level, const double lo[3], const double hi[3]) {
  double a[3], b[3];
  for (int c = 0; c < 3; c++) {
    a[c] = lo[c];
    b[c] = hi[c];
  }
  a[axis] = b[axis] = level;
  add_point(box, a);
  add_point(box, b);
}

// A whole-plane support or wall is drawn 1.5 times the node box on its two other axes.
void whole_plane_span(double lo[3], double hi[3]) {
  for (int c = 0; c < 3; c++) {
    const double centre = 0.5 * (size_info[c] + size_info[3 + c]);
    const double extent = size_info[3 + c] - size_info[c];
    lo[c] = centre - 0.75 * extent;
    hi[c] = centre + 0.75 * extent;
  }
}

void add_supports(double box[6]) {
  for (int i = 0; i < bc_num && i < static_cast<int>(bc.size()); i++) {
    const BoundaryCondition& b = bc[i];
    double lo[3] = {b.value[0], b.value[2], b.value[4]};
    double hi[3] = {b.value[1], b.value[3], b.value[5]};
    if (b.kind == 2) {
      add_point(box, lo);
      add_point(box, hi);
      continue;
    }
    if (b.axis < 0 || b.axis > 2) continue;
    const double level = lo[b.axis];
    if (b.kind == 0) whole_plane_span(lo, hi);
    add_rectangle(box, b.axis, level, lo, hi);
  }
}

void add_rigid_walls(double box[6]) {
  for (int i = 0; i < rigid_wall_num && i < static_cast<int>(rigid_wall.size()); i++) {
    const RigidWall& w = rigid_wall[i];
    if (w.axis < 0 || w.axis > 2) continue;
    const double move[3] = {evaluate(w.motion_expr[0]), evaluate(w.motion_expr[1]),
                            evaluate(w.motion_expr[2])};
    double lo[3] = {w.region[0], w.region[2], w.region[4]};
    double hi[3] = {w.region[1], w.region[3], w.region[5]};
    double level = lo[w.axis];
    if (w.wall_type == 2) {
      for (int c = 0; c < 3; c++) lo[c] = w.region[c] - w.region[3], hi[c] = w.region[c] + w.region[3];
      lo[w.axis] = w.region[w.axis];
      hi[w.axis] = w.region[w.axis] + w.region[4];
    } else if (w.wall_type == 0) {
      whole_plane_span(lo, hi);
    }
    for (int c = 0; c < 3; c++) lo[c] += move[c], hi[c] += move[c];
    level += move[w.axis];
    if (w.wall_type == 2) {
      add_point(box, lo);
      add_point(box, hi);
    } else {
      add_rectangle(box, w.axis, level, lo, hi);
    }
  }
}

void add_forces(double box[6]) {
  for (int i = 0; i < force_num && i < static_cast<int>(force.size()); i++) {
    ForceArrow a;
    if (!force_arrow(force[i], a)) continue;
    if (force[i].type == 1) {
      const double lo[3] = {force[i].area[0], force[i].area[2], force[i].area[4]};
      const double hi[3] = {force[i].area[1], force[i].area[3], force[i].area[5]};
      add_point(box, lo);
      add_point(box, hi);
    }
    add_point(box, a.tail);
    add_point(box, a.head);
  }
}

// v rotated by the unit quaternion q.
void rotate(const Quat& q, const double v[3], double out[3]) {
  double m[16];
  quat_to_matrix(q, m);
  for (int r = 0; r < 3; r++) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
}

}  // namespace

Quat view_direction_turn(ViewDirection d) {
  const double h = std::sqrt(0.5);
  switch (d) {
    case ViewDirection::back:
      return {0, 0, 1, 0};
    case ViewDirection::left:
      return {h, 0, h, 0};
    case ViewDirection::right:
      return {h, 0, -h, 0};
    case ViewDirection::top:
      return {h, h, 0, 0};
    case ViewDirection::bottom:
      return {h, -h, 0, 0};
    case ViewDirection::iso: {
      const double tilt = 25.0 * M_PI / 180.0, turn = -35.0 * M_PI / 180.0;
      const Quat about_x = {std::cos(tilt / 2), std::sin(tilt / 2), 0, 0};
      const Quat about_y = {std::cos(turn / 2), 0, std::sin(turn / 2), 0};
      return quat_mul(about_x, about_y);
    }
    default:
      return {1, 0, 0, 0};
  }
}

void drawn_bounds(double box[6]) {
  for (int c = 0; c < 3; c++) {
    box[c] = size_info[c];
    box[3 + c] = size_info[3 + c];
  }
  if (view_bc == 1) {
    add_supports(box);
    add_rigid_walls(box);
  }
  if (view_force == 1) add_forces(box);
}

// A corner q (eye axes, relative to the box centre) stays inside the half-angles when the
// eye is at least q_z + |q_x| / tan(hx) and q_z + |q_y| / tan(hy) away from the centre.
void fit_view(const Quat& turn, double aspect) {
  trackball_reset(trackball);
  trackball.current = trackball.pending = turn;
  quat_to_matrix(turn, trackball.matrix);
  double box[6];
  drawn_bounds(box);
  const double tan_y = fit_margin * std::tan(half_fovy);
  const double tan_x = tan_y * (aspect > 0.0 ? aspect : 1.0);
  double centre[3], model_centre[3];
  for (int c = 0; c < 3; c++) {
    centre[c] = 0.5 * (box[c] + box[3 + c]);
    model_centre[c] = 0.5 * (size_info[c] + size_info[3 + c]);
  }
  const double near_plane = max_length / 100.0;
  double distance = 2.0 * near_plane;
  for (int k = 0; k < 8; k++) {
    const double corner[3] = {(k & 1 ? box[3] : box[0]) - centre[0],
                              (k & 2 ? box[4] : box[1]) - centre[1],
                              (k & 4 ? box[5] : box[2]) - centre[2]};
    double q[3];
    rotate(turn, corner, q);
    distance = std::max({distance, q[2] + std::fabs(q[0]) / tan_x,
                         q[2] + std::fabs(q[1]) / tan_y, q[2] + 2.0 * near_plane});
  }
  // The camera turns about the node box centre; the drawn box centre goes to the view axis.
  const double offset[3] = {centre[0] - model_centre[0], centre[1] - model_centre[1],
                            centre[2] - model_centre[2]};
  double r[3];
  rotate(turn, offset, r);
  view_shift[0] = -r[0];
  view_shift[1] = -r[1];
  view_shift[2] = max_length - distance - r[2];
}

void wheel_zoom(double shift[3], double notches, double max_len) {
  const double distance = max_len - shift[2];
  if (distance <= max_len / 100.0) {
    if (notches < 0) shift[2] += notches * max_len / 10.0;
    return;
  }
  shift[2] = max_len - distance * std::pow(0.85, notches);
}

}  // namespace quarzel
