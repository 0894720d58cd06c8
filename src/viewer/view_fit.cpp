#include "viewer/view_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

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

// A box (lo x, y, z, hi x, y, z) of a drawn item; the list keeps each item's own box, so
// that a flat item contributes only its own corners.
using Box = std::array<double, 6>;

void add_box(std::vector<Box>& boxes, const double lo[3], const double hi[3]) {
  Box b;
  for (int c = 0; c < 3; c++) {
    if (!std::isfinite(lo[c]) || !std::isfinite(hi[c])) return;
    b[c] = std::min(lo[c], hi[c]);
    b[3 + c] = std::max(lo[c], hi[c]);
  }
  boxes.push_back(b);
}

// The rectangle normal to `axis` at `level` over lo..hi on the two other axes.
void add_rectangle(std::vector<Box>& boxes, int axis, double level, const double lo[3],
                   const double hi[3]) {
  double a[3], b[3];
  for (int c = 0; c < 3; c++) {
    a[c] = lo[c];
    b[c] = hi[c];
  }
  a[axis] = b[axis] = level;
  add_box(boxes, a, b);
}

// A whole-plane support or wall is drawn 1.5 times the node box on its two other axes.
void whole_plane_span(const ModelStore& m, double lo[3], double hi[3]) {
  for (int c = 0; c < 3; c++) {
    const double centre = 0.5 * (m.size_info[c] + m.size_info[3 + c]);
    const double extent = m.size_info[3 + c] - m.size_info[c];
    lo[c] = centre - 0.75 * extent;
    hi[c] = centre + 0.75 * extent;
  }
}

void add_supports(const ModelStore& m, std::vector<Box>& boxes) {
  for (int i = 0; i < m.bc_num && i < static_cast<int>(m.bc.size()); i++) {
    const BoundaryCondition& b = m.bc[i];
    double lo[3] = {b.value[0], b.value[2], b.value[4]};
    double hi[3] = {b.value[1], b.value[3], b.value[5]};
    if (b.kind == SupportKind::volume) {
      add_box(boxes, lo, hi);
      continue;
    }
    const int axis = code_number(b.axis);
    if (axis < 0 || axis > 2) continue;
    const double level = lo[axis];
    if (b.kind == SupportKind::whole_plane) whole_plane_span(m, lo, hi);
    add_rectangle(boxes, axis, level, lo, hi);
  }
}

void add_rigid_walls(const ModelStore& m, double time, std::vector<Box>& boxes) {
  for (int i = 0; i < m.rigid_wall_num && i < static_cast<int>(m.rigid_wall.size()); i++) {
    const RigidWall& w = m.rigid_wall[i];
    if (w.axis < 0 || w.axis > 2) continue;
    const double move[3] = {evaluate_in(w.motion_expr[0], m, time),
                            evaluate_in(w.motion_expr[1], m, time),
                            evaluate_in(w.motion_expr[2], m, time)};
    double lo[3] = {w.region[0], w.region[2], w.region[4]};
    double hi[3] = {w.region[1], w.region[3], w.region[5]};
    const double level = lo[w.axis] + move[w.axis];
    if (w.wall_type == 2) {
      for (int c = 0; c < 3; c++) {
        lo[c] = w.region[c] - w.region[3];
        hi[c] = w.region[c] + w.region[3];
      }
      lo[w.axis] = w.region[w.axis];
      hi[w.axis] = w.region[w.axis] + w.region[4];
    } else if (w.wall_type == 0) {
      whole_plane_span(m, lo, hi);
    }
    for (int c = 0; c < 3; c++) {
      lo[c] += move[c];
      hi[c] += move[c];
    }
    if (w.wall_type == 2) {
      add_box(boxes, lo, hi);
    } else {
      add_rectangle(boxes, w.axis, level, lo, hi);
    }
  }
}

void add_forces(const ModelStore& m, std::vector<Box>& boxes) {
  for (int i = 0; i < m.force_num && i < static_cast<int>(m.force.size()); i++) {
    ForceArrow a;
    if (!force_arrow(m, m.force[i], a)) continue;
    add_box(boxes, a.tail, a.head);
    if (m.force[i].type == ForceType::area) {
      double area[6];
      drawn_force_area(m, m.force[i], area);
      const double lo[3] = {area[0], area[2], area[4]};
      const double hi[3] = {area[1], area[3], area[5]};
      add_box(boxes, lo, hi);
    }
  }
}

// The items besides the mesh whose View toggles are on, the global axes included.
std::vector<Box> drawn_item_boxes(const ModelStore& m, double time) {
  std::vector<Box> boxes;
  if (view_bc == 1) {
    add_supports(m, boxes);
    add_rigid_walls(m, time, boxes);
  }
  if (view_force == 1) add_forces(m, boxes);
  if (view_axes == 1) {
    const double size = 0.1 * m.max_length;
    const double origin[3] = {0, 0, 0}, tips[3] = {size, size, size};
    add_box(boxes, origin, tips);
  }
  return boxes;
}

// Every point the fit must keep in view: the corners of the node box and of the item boxes.
template <class Visit>
void for_each_framed_point(const ModelStore& m, double time, Visit visit) {
  std::vector<Box> boxes = drawn_item_boxes(m, time);
  boxes.push_back({m.size_info[0], m.size_info[1], m.size_info[2], m.size_info[3], m.size_info[4],
                   m.size_info[5]});
  for (const Box& b : boxes)
    for (int k = 0; k < 8; k++) {
      const double p[3] = {k & 1 ? b[3] : b[0], k & 2 ? b[4] : b[1], k & 4 ? b[5] : b[2]};
      visit(p);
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
      // z up (the models stand on z = 0), turned 35 degrees and seen from 25 degrees above.
      const double tilt = 25.0 * M_PI / 180.0, turn = -35.0 * M_PI / 180.0;
      const Quat z_up = {h, -h, 0, 0};
      const Quat about_y = {std::cos(turn / 2), 0, std::sin(turn / 2), 0};
      const Quat about_x = {std::cos(tilt / 2), std::sin(tilt / 2), 0, 0};
      return quat_mul(about_x, quat_mul(about_y, z_up));
    }
    default:
      return {1, 0, 0, 0};
  }
}

// With q a point in eye axes about the rotation centre, the eye D away and the pan s, the
// point is inside when |q_x + s_x| <= t_x (D − q_z) (and likewise in y). Over all points this
// holds for some s_x exactly when 2 t_x D >= max(t_x q_z − q_x) + max(t_x q_z + q_x), with
// s_x half the difference of the two maxima: the smallest D and the centred pan.
void fit_view(const ModelStore& m, double time, const Quat& turn, double aspect) {
  trackball_reset(trackball);
  trackball.current = trackball.pending = turn;
  quat_to_matrix(turn, trackball.matrix);
  const double t[2] = {fit_margin * std::tan(half_fovy) * (aspect > 0.0 ? aspect : 1.0),
                       fit_margin * std::tan(half_fovy)};
  double centre[3];
  for (int c = 0; c < 3; c++) centre[c] = 0.5 * (m.size_info[c] + m.size_info[3 + c]);
  const double lowest = -std::numeric_limits<double>::max();
  double minus[2] = {lowest, lowest}, plus[2] = {lowest, lowest}, nearest = lowest;
  for_each_framed_point(m, time, [&](const double* p) {
    const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    double q[3];
    rotate(turn, d, q);
    for (int a = 0; a < 2; a++) {
      minus[a] = std::max(minus[a], t[a] * q[2] - q[a]);
      plus[a] = std::max(plus[a], t[a] * q[2] + q[a]);
    }
    nearest = std::max(nearest, q[2]);
  });
  const double near_plane = m.max_length / 100.0;
  if (nearest == lowest) {
    view_shift[0] = view_shift[1] = view_shift[2] = 0.0;
    return;
  }
  double distance = nearest + 2.0 * near_plane;
  for (int a = 0; a < 2; a++) distance = std::max(distance, (minus[a] + plus[a]) / (2.0 * t[a]));
  for (int a = 0; a < 2; a++) view_shift[a] = 0.5 * (minus[a] - plus[a]);
  view_shift[2] = m.max_length - distance;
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
