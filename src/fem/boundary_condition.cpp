/*
 * Turns the records in bc into a list of supported nodes, and that list into a numbering of the
 * DOFs left free. The printing routine and the silent queries share one node selection, so they
 * agree on what is held. Nodes count from 0 here, and node n owns DOFs 3n to 3n+2, which are fixed
 * together. number_free_dofs needs the full DOF count in fn on entry, since set_boundary_condition
 * replaces it with the free count.
 */
#include "fem/boundary_condition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// value holds a low and a high bound per axis, so axis 1 reads value[2] here and value[3] in hi.
double lo(const BoundaryCondition& r, int a) {
  return r.value[2 * a];
}
double hi(const BoundaryCondition& r, int a) {
  return r.value[2 * a + 1];
}

// Only the high bound places the plane; the low one is not read.
bool on_plane(const BoundaryCondition& r, const double* x) {
  const int a = code_number(r.axis);
  return std::fabs(x[a] - hi(r, a)) < 1e-10;
}

// The plane coordinate is compared exactly; the in-plane bounds carry a 1e-10 margin.
bool in_rectangle(const BoundaryCondition& r, const double* x, int o1, int o2) {
  const int a = code_number(r.axis);
  if (x[a] != hi(r, a)) return false;
  for (int o : {o1, o2})
    if (x[o] < lo(r, o) - 1e-10 || x[o] > hi(r, o) + 1e-10) return false;
  return true;
}

bool in_box(const BoundaryCondition& r, const double* x) {
  for (int a = 0; a < 3; a++)
    if (x[a] < lo(r, a) - 1e-6 || x[a] > hi(r, a) + 1e-6) return false;
  return true;
}

// A volume record passes whatever its axis, because in_box never reads it; the other two kinds
// index coordinates with it.
bool axis_is_valid(const BoundaryCondition& r) {
  return !((r.kind == SupportKind::whole_plane || r.kind == SupportKind::area) &&
           (code_number(r.axis) < 0 || code_number(r.axis) > 2));
}

// With second_other_axis gives the in-plane pair: xy gives 0 and 1, yz gives 1 and 2, anything
// else 0 and 2.
int first_other_axis(const BoundaryCondition& r) {
  return r.axis == SupportAxis::yz ? 1 : 0;
}
int second_other_axis(const BoundaryCondition& r) {
  return r.axis == SupportAxis::xy ? 1 : 2;
}

void report_record(int index, const BoundaryCondition& r) {
  if (!axis_is_valid(r)) {
    report_warning("  boundary condition %d (%s): axis %d is not 0, 1 or 2; record ignored\n",
                   index + 1, r.name, code_number(r.axis));
    return;
  }
  if (r.kind == SupportKind::whole_plane) printf("  %d\n", code_number(r.axis));
  if (r.kind == SupportKind::area)
    printf("  %d:%d,%d\n", code_number(r.axis), first_other_axis(r), second_other_axis(r));
}

// Appends to `fixed` every node the record selects, in ascending node order.
void select_supported_nodes(const BoundaryCondition& r, std::vector<int>& fixed) {
  if (!axis_is_valid(r)) return;
  const int o1 = first_other_axis(r), o2 = second_other_axis(r);
  for (int n = 0; n < point_num; n++) {
    const double* x = &node_xyz[3 * static_cast<size_t>(n)];
    bool match = false;
    if (r.kind == SupportKind::whole_plane) match = on_plane(r, x);
    if (r.kind == SupportKind::area) match = in_rectangle(r, x, o1, o2);
    if (r.kind == SupportKind::volume) match = in_box(r, x);
    if (match) fixed.push_back(n);
  }
}

int record_count() {
  // Bounded by both counts, so a bc_num larger than the vector cannot index past its end.
  return std::min<int>(bc_num, static_cast<int>(bc.size()));
}

// The nodes the records select, record by record (a node two records hold appears twice).
std::vector<int> supported_nodes() {
  std::vector<int> nodes;
  for (int i = 0; i < record_count(); i++) select_supported_nodes(bc[i], nodes);
  return nodes;
}

// Marks the three DOFs of every supported node below fn_free; returns how many nodes that holds.
int mark_fixed_dofs(const std::vector<int>& nodes, std::vector<char>& fixed) {
  int distinct = 0;
  for (int n : nodes) {
    // Skips nodes beyond the DOF range (with 12 DOFs, node 4 would need DOF 14) and repeats, which
    // would otherwise be subtracted twice.
    if (3 * n + 2 >= static_cast<int>(fixed.size()) || fixed[3 * n]) continue;
    fixed[3 * n] = fixed[3 * n + 1] = fixed[3 * n + 2] = 1;
    distinct++;
  }
  return distinct;
}

}  // namespace

bool every_support_holds_a_node() {
  bool ok = true;
  for (int i = 0; i < record_count(); i++) {
    std::vector<int> nodes;
    select_supported_nodes(bc[i], nodes);
    // A record with an invalid axis also selects nothing, but does not make the result false.
    if (!nodes.empty() || !axis_is_valid(bc[i])) continue;
    report_error(
        "ERROR: %s: boundary condition %d (%s) selects no node: its plane or box meets no node "
        "of the mesh; the analysis is not started\n",
        model_file_name, i + 1, bc[i].name);
    ok = false;
  }
  return ok;
}

std::vector<int> first_support_record() {
  std::vector<int> record(point_num, -1);
  // Runs backwards so that the lowest record index is written last and wins: a node in records 0
  // and 2 ends with 0.
  for (int i = record_count() - 1; i >= 0; i--) {
    std::vector<int> nodes;
    select_supported_nodes(bc[i], nodes);
    for (int n : nodes) record[n] = i;
  }
  return record;
}

int free_dof_count(int dofs) {
  std::vector<char> fixed(dofs, 0);
  return dofs - 3 * mark_fixed_dofs(supported_nodes(), fixed);
}

void set_boundary_condition(int* free_list, int* dof_map, int dofs) {
  printf("Boundary Condition\n");
  for (int i = 0; i < record_count(); i++) report_record(i, bc[i]);
  const std::vector<int> fixed_nodes = supported_nodes();
  // Counts a node once per record holding it, so this can exceed the distinct nodes behind fn.
  printf("fix_node_num=%d\n", static_cast<int>(fixed_nodes.size()));
  for (int n : fixed_nodes) printf("%d:%d,%d,%d\r", n, 3 * n, 3 * n + 1, 3 * n + 2);
  printf("\n");
  std::vector<char> fixed(dofs, 0);
  fn = dofs - 3 * mark_fixed_dofs(fixed_nodes, fixed);

  printf("free_degree\n");
  int k = 0;
  for (int d = 0; d < dofs; d++)
    if (!fixed[d]) free_list[k++] = d;
  printf("free_degree\n");
  k = 0;
  // With 6 DOFs and node 0 held, free_list is 3, 4, 5 and dof_map is -1, -1, -1, 0, 1, 2.
  for (int d = 0; d < dofs; d++) dof_map[d] = fixed[d] ? -1 : k++;
}

void number_free_dofs(std::vector<int>& free_list, std::vector<int>& dof_map) {
  fn_free = fn;
  free_list.assign(fn_free, 0);
  dof_map.assign(fn_free, 0);
  set_boundary_condition(free_list.data(), dof_map.data(), fn_free);
}

}  // namespace quarzel
