#include "fem/force_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "model/expression.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// Free index of DOF d (the free list is ascending), or -1 when d is supported.
int free_index(const int* free_list, int d) {
  const int* end = free_list + fn;
  const int* hit = std::lower_bound(free_list, end, d);
  return (hit != end && *hit == d) ? static_cast<int>(hit - free_list) : -1;
}

void report_fixed_load() {
  report_error("### ERROR ###\n");
  printf("Some force vectors are applied at fixed degree points.\n");
}

double diagonal(int k, const int* row_len, const int* row_start, const int* cols,
                const double* K_values) {
  const int* first = cols + row_start[k];
  const int* last = first + row_len[k];
  const int* hit = std::lower_bound(first, last, k);
  return (hit != last && *hit == k) ? K_values[hit - cols] : 0.0;
}

bool near_point(const double* x, const double p[3]) {
  return std::fabs(x[0] - p[0]) < 1e-7 && std::fabs(x[1] - p[1]) < 1e-7 &&
         std::fabs(x[2] - p[2]) < 1e-7;
}

// Nodes sorted by x, so that each point force looks only at the nodes near its x instead of
// scanning all of them; the match is still the lowest-numbered node within 1e-7.
struct NodesByX {
  std::vector<int> order;
  std::vector<double> x;
  void build() {
    order.resize(point_num);
    for (int n = 0; n < point_num; n++) order[n] = n;
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
      return node_xyz[3 * static_cast<size_t>(a)] < node_xyz[3 * static_cast<size_t>(b)];
    });
    x.resize(point_num);
    for (int i = 0; i < point_num; i++) x[i] = node_xyz[3 * static_cast<size_t>(order[i])];
  }
  // Lowest node number within 1e-7 of p on every axis, or -1. The x window is taken wider
  // than the tolerance and the exact test decides.
  int find(const double p[3]) const {
    const auto lo = std::lower_bound(x.begin(), x.end(), p[0] - 2e-7);
    const auto hi = std::upper_bound(lo, x.end(), p[0] + 2e-7);
    int best = -1;
    for (auto it = lo; it != hi; ++it) {
      const int n = order[it - x.begin()];
      if ((best < 0 || n < best) && near_point(&node_xyz[3 * static_cast<size_t>(n)], p)) best = n;
    }
    return best;
  }
};

void report_no_node(int record, const ApplyForce& f) {
  report_warning(
      "WARNING: force %d (%s): no node within 1e-7 of (%e, %e, %e); the force is not applied\n",
      record + 1, f.name, f.point[0], f.point[1], f.point[2]);
}

// Each apply routine lists the free indices it sets in `set`. A point that finds no node is
// reported when `record` is given (the linear load vector), not at every nonlinear iteration.
void apply_point_force(const ApplyForce& f, double* F, const int* free_list, const NodesByX& nodes,
                       std::vector<int>& set, int record = -1) {
  const int n = nodes.find(f.point);
  if (n < 0 && record >= 0) report_no_node(record, f);
  if (n < 0) return;
  const int k = free_index(free_list, 3 * n + f.dir);
  if (k < 0) {
    report_fixed_load();
    return;
  }
  F[k] = f.value;
  set.push_back(k);
}

bool inside_area(const ApplyForce& f, const double* x) {
  for (int a = 0; a < 3; a++)
    if (!(x[a] > f.area[2 * a] - 1e-7 && x[a] < f.area[2 * a + 1] + 1e-7)) return false;
  return true;
}

// The free rows of the nodes inside the record's box in direction dir, in node order; returns
// the number of nodes in the box, those whose DOF is fixed included.
int select_area_rows(const ApplyForce& f, const int* free_list, std::vector<int>& free_points) {
  int selected = 0;
  for (int n = 0; n < point_num; n++) {
    if (!inside_area(f, &node_xyz[3 * static_cast<size_t>(n)])) continue;
    selected++;
    const int k = free_index(free_list, 3 * n + f.dir);
    if (k < 0)
      report_fixed_load();
    else
      free_points.push_back(k);
  }
  return selected;
}

// Hexahedral models share the force in proportion to the diagonal stiffness of each point,
// tetrahedral ones equally over all selected points.
void apply_area_force(const ApplyForce& f, double* F, const int* free_list, const int* row_len,
                      const int* row_start, const int* cols, const double* K_values,
                      std::vector<int>& set) {
  std::vector<int> free_points;
  const int selected = select_area_rows(f, free_list, free_points);
  printf("  points in area:%d\n", selected);
  double applied = 0.0;
  if (element_type == ElementType::tetra4 || element_type == ElementType::tetra10) {
    for (int k : free_points) {
      F[k] = f.value / selected;
      applied += F[k];
    }
  } else {
    std::vector<double> weight(free_points.size());
    double S = 0.0;
    for (size_t i = 0; i < free_points.size(); i++) {
      weight[i] = diagonal(free_points[i], row_len, row_start, cols, K_values);
      S += weight[i];
    }
    printf("\n");
    for (size_t i = 0; i < free_points.size(); i++) {
      F[free_points[i]] = weight[i] * f.value / S;
      applied += F[free_points[i]];
    }
  }
  printf("   area_force=%.3e,force_value=%.3e\n", applied, f.value);
  set.insert(set.end(), free_points.begin(), free_points.end());
}

// Entries are set, not added, so a record that sets DOFs an earlier record loaded replaces that
// load: one warning per earlier record, with the number of DOFs taken over. owner holds the
// record (0-based) that set each entry last, -1 for none.
void report_overwritten(int record, const std::vector<int>& set, std::vector<int>& owner) {
  std::map<int, int> taken;  // earlier record -> DOFs
  for (int k : set) {
    if (owner[k] >= 0 && owner[k] != record) taken[owner[k]]++;
    owner[k] = record;
  }
  for (const auto& [earlier, count] : taken)
    report_warning(
        "WARNING: force %d (%s) replaces the load of force %d (%s) at %d DOFs: entries are "
        "set, not added\n",
        record + 1, force[record].name, earlier + 1, force[earlier].name, count);
}

// Point forces need the x-sorted node list; built only when a record asks for it.
void build_if_point_forces(NodesByX& nodes, int records) {
  for (int i = 0; i < records; i++)
    if (force[i].type == ForceType::node) {
      nodes.build();
      return;
    }
}

bool direction_is_valid(int i, const ApplyForce& f) {
  if (f.dir >= 0 && f.dir <= 2) return true;
  report_warning("  force %d (%s): direction %d is not 0, 1 or 2; record ignored\n", i + 1, f.name,
                 f.dir);
  return false;
}

}  // namespace

bool every_load_reaches_a_node() {
  const int records = std::min<int>(force_num, static_cast<int>(force.size()));
  NodesByX nodes;
  build_if_point_forces(nodes, records);
  bool ok = true;
  for (int i = 0; i < records; i++) {
    const ApplyForce& f = force[i];
    if (f.dir < 0 || f.dir > 2) continue;
    bool reached = false;
    if (f.type == ForceType::node) reached = nodes.find(f.point) >= 0;
    if (f.type == ForceType::area)
      for (int n = 0; n < point_num && !reached; n++)
        reached = inside_area(f, &node_xyz[3 * static_cast<size_t>(n)]);
    if (reached || (f.type != ForceType::node && f.type != ForceType::area)) continue;
    report_error("ERROR: %s: force %d (%s) reaches no node: %s; the analysis is not started\n",
                 model_file_name, i + 1, f.name,
                 f.type == ForceType::node ? "no node lies within 1e-7 of its point"
                                           : "its box holds no node of the mesh");
    ok = false;
  }
  return ok;
}

void report_point_forces_without_node() {
  const int records = std::min<int>(force_num, static_cast<int>(force.size()));
  NodesByX nodes;
  build_if_point_forces(nodes, records);
  for (int i = 0; i < records; i++)
    if (force[i].type == ForceType::node && nodes.find(force[i].point) < 0)
      report_no_node(i, force[i]);
}

// Called every iteration or time step, so a record replacing another's load is not reported
// here: the linear load vector of the same records reports it.
void make_force_vector_time(double* F, const int* free_list) {
  std::fill(F, F + fn, 0.0);
  const int records = std::min<int>(force_num, static_cast<int>(force.size()));
  NodesByX nodes;
  build_if_point_forces(nodes, records);
  std::vector<int> unused;
  for (int i = 0; i < records; i++) {
    const ApplyForce& f = force[i];
    if (!direction_is_valid(i, f)) continue;
    if (f.type == ForceType::node) apply_point_force(f, F, free_list, nodes, unused);
    if (f.type != ForceType::area) continue;
    std::vector<int> free_points;
    const int selected = select_area_rows(f, free_list, free_points);
    const double total = evaluate(f.value_expr);
    for (int k : free_points) F[k] = total / selected;
  }
}

void make_force_vector(double* F, const int* free_list, const int* row_len, const int* row_start,
                       const int* cols, const double* K_values) {
  std::fill(F, F + fn, 0.0);
  const int records = std::min<int>(force_num, static_cast<int>(force.size()));
  NodesByX nodes;
  build_if_point_forces(nodes, records);
  std::vector<int> owner(fn, -1), set;
  for (int i = 0; i < records; i++) {
    printf("Force Number %d\n", i + 1);
    const ApplyForce& f = force[i];
    if (!direction_is_valid(i, f)) continue;
    set.clear();
    if (f.type == ForceType::node)
      apply_point_force(f, F, free_list, nodes, set, i);
    else if (f.type == ForceType::area)
      apply_area_force(f, F, free_list, row_len, row_start, cols, K_values, set);
    report_overwritten(i, set, owner);
  }
}

}  // namespace quarzel
