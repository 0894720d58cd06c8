/*
 * Works out the end points of a force's arrow and the box drawn for an area force, without making
 * any GL call. The arrow starts from a base, the displaced node or the centre of the clipped area,
 * and one of its ends is then moved a tenth of the model length along the force's axis.
 */
#include "viewer/force_arrow.h"

#include <algorithm>
#include <cstddef>

namespace quarzel {

namespace {

// Sign of the node's outward direction on `axis` (node_n_dir holds −1, 0 or 1 per axis).
double outward_side(const ModelStore& m, int node, int axis) {
  const std::size_t i = 3 * static_cast<std::size_t>(node) + axis;
  if (node < 0 || i >= m.node_n_dir.size()) return 0.0;
  return m.node_n_dir[i] > 0.0 ? 1.0 : m.node_n_dir[i] < 0.0 ? -1.0 : 0.0;
}

double static_displacement(const ModelStore& m, int node, int c) {
  const std::size_t i = 3 * static_cast<std::size_t>(node) + c;
  return node >= 0 && node < m.point_num && i < m.mode_vec.size() ? m.mode_vec[i] : 0.0;
}

}  // namespace

void drawn_force_area(const ModelStore& m, const ApplyForce& f, double area[6]) {
  const double widen = m.max_length / 100.0;
  bool meets = true;
  for (int c = 0; c < 3; c++) {
    area[2 * c] = std::max(f.area[2 * c], m.size_info[c] - widen);
    area[2 * c + 1] = std::min(f.area[2 * c + 1], m.size_info[3 + c] + widen);
    meets = meets && area[2 * c] <= area[2 * c + 1];
  }
  // An area outside the widened box would come out with low above high on some axis, so all six
  // bounds go back to the original.
  if (!meets) std::copy(f.area, f.area + 6, area);
}

bool force_arrow(const ModelStore& m, const ApplyForce& f, ForceArrow& a) {
  if (f.dir < 0 || f.dir > 2) return false;
  a.axis = f.dir;
  double area[6];
  drawn_force_area(m, f, area);
  for (int c = 0; c < 3; c++) {
    a.base[c] = f.type == ForceType::node ? f.point[c] + static_displacement(m, f.node, c)
                                          : 0.5 * (area[2 * c] + area[2 * c + 1]);
    a.tail[c] = a.head[c] = a.base[c];
  }
  const double length = m.max_length / 10.0;
  const double sense = f.value < 0.0 ? -1.0 : 1.0;
  const double outward = outward_side(m, f.node, f.dir);
  // With max_length 50 and outward +1, a value of −5 puts the tail 5 above the base, and +5 puts
  // the head there.
  if (outward != 0.0 && sense != outward) {
    a.tail[f.dir] += outward * length;  // a push ends on the surface
  } else {
    a.head[f.dir] += sense * length;
  }
  return true;
}

}  // namespace quarzel
