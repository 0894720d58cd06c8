#include "fem/rigid_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// Box faces are widened by 1e-7 (strict), shell radii and axial bounds by 1e-6 (inclusive), so
// that nodes meshed onto a face or a radius are selected despite rounding.
constexpr double kBoxTolerance = 1e-7;
constexpr double kShellTolerance = 1e-6;

bool inside_box(const double* region, const double* x) {
  for (int c = 0; c < 3; c++)
    if (!(x[c] - region[2 * c] > -kBoxTolerance && x[c] - region[2 * c + 1] < kBoxTolerance))
      return false;
  return true;
}

// Axis index of a round region's first expression ("x", "y", "z"), -1 for any other text.
int shell_axis(const RigidElement& e) {
  static const char* const kAxes[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; a++)
    if (std::strcmp(e.region_expr[0], kAxes[a]) == 0) return a;
  return -1;
}

// rho = |transverse offset from point|, s = axial offset; region[1..4] = inner and outer radius,
// lower and upper axial bound.
bool inside_shell(const RigidElement& e, int axis, const double* x) {
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  const double da = x[a] - e.point[a], db = x[b] - e.point[b];
  const double rho = std::sqrt(da * da + db * db);
  const double s = x[axis] - e.point[axis];
  return e.region[1] - kShellTolerance <= rho && rho <= e.region[2] + kShellTolerance &&
         e.region[3] - kShellTolerance <= s && s <= e.region[4] + kShellTolerance;
}

// Every pair of positions i < j holding the same node, ordered by i then j, found through the
// positions sorted by node instead of comparing all pairs.
int report_duplicates(const std::vector<int>& list) {
  std::vector<std::pair<int, int>> by_node(list.size());
  for (size_t i = 0; i < list.size(); i++) by_node[i] = {list[i], static_cast<int>(i)};
  std::sort(by_node.begin(), by_node.end());
  std::vector<int> later(list.size());  // where position i sits in by_node
  for (size_t k = 0; k < by_node.size(); k++) later[by_node[k].second] = static_cast<int>(k);
  int pairs = 0;
  for (size_t i = 0; i < list.size(); i++) {
    const int n = list[i];
    for (size_t k = later[i] + 1; k < by_node.size() && by_node[k].first == n; k++) {
      std::printf("node for rigid transform duplicated: %d[%zu], %d[%d]\n", n, i, n,
                  by_node[k].second);
      std::printf("%35s: %.3e, %.3e, %.3e\n", "", node_xyz[3 * n], node_xyz[3 * n + 1],
                  node_xyz[3 * n + 2]);
      pairs++;
    }
  }
  return pairs;
}

}  // namespace

RigidNodes collect_rigid_nodes(const int* free_list, int free_count) {
  std::vector<char> node_free(point_num, 0);
  for (int i = 0; i < free_count; i++)
    if (free_list[i] % 3 == 0 && free_list[i] / 3 < point_num) node_free[free_list[i] / 3] = 1;
  RigidNodes rigid;
  rigid.range.assign(2 * rigid_element_num, 0);
  for (int e = 0; e < rigid_element_num; e++) {
    const RigidElement& r = rigid_element[e];
    const int axis = r.round == 1 ? shell_axis(r) : -1;
    if (r.round == 1 && axis < 0)
      report_warning(
          "Warning: rigid element %d (%s): the axis \"%s\" of its round region is not x, "
          "y or z; it selects no node\n",
          e, r.name, r.region_expr[0]);
    rigid.range[2 * e] = static_cast<int>(rigid.node.size());
    for (int n = 0; n < point_num && (r.round != 1 || axis >= 0); n++) {
      const double* x = &node_xyz[3 * static_cast<size_t>(n)];
      const bool inside = r.round == 1 ? inside_shell(r, axis, x) : inside_box(r.region, x);
      if (inside && node_free[n]) rigid.node.push_back(n);
    }
    rigid.range[2 * e + 1] = static_cast<int>(rigid.node.size()) - rigid.range[2 * e];
    if (rigid.range[2 * e + 1] == 0)
      report_warning("Warning: rigid element %d (%s) selects no free node\n", e, r.name);
  }
  std::printf("n_dp = %d\n", report_duplicates(rigid.node));
  return rigid;
}

}  // namespace quarzel
