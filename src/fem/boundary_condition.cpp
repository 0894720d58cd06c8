#include "fem/boundary_condition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/model_store.h"

namespace quarzel {

namespace {

double lo(const BoundaryCondition& r, int a) {
  return r.value[2 * a];
}
double hi(const BoundaryCondition& r, int a) {
  return r.value[2 * a + 1];
}

bool on_plane(const BoundaryCondition& r, const double* x) {
  return std::fabs(x[r.axis] - hi(r, r.axis)) < 1e-10;
}

// The plane coordinate is compared exactly; the in-plane bounds carry a 1e-10 margin.
bool in_rectangle(const BoundaryCondition& r, const double* x, int o1, int o2) {
  if (x[r.axis] != hi(r, r.axis)) return false;
  for (int o : {o1, o2})
    if (x[o] < lo(r, o) - 1e-10 || x[o] > hi(r, o) + 1e-10) return false;
  return true;
}

bool in_box(const BoundaryCondition& r, const double* x) {
  for (int a = 0; a < 3; a++)
    if (x[a] < lo(r, a) - 1e-6 || x[a] > hi(r, a) + 1e-6) return false;
  return true;
}

// Appends to `fixed` every node the record selects, in ascending node order.
void select_supported_nodes(int index, const BoundaryCondition& r, std::vector<int>& fixed) {
  if ((r.kind == 0 || r.kind == 1) && (r.axis < 0 || r.axis > 2)) {
    printf("  boundary condition %d (%s): axis %d is not 0, 1 or 2; record ignored\n", index + 1,
           r.name, r.axis);
    return;
  }
  const int o1 = r.axis == 0 ? 1 : 0;
  const int o2 = r.axis == 2 ? 1 : 2;
  if (r.kind == 0) printf("  %d\n", r.axis);
  if (r.kind == 1) printf("  %d:%d,%d\n", r.axis, o1, o2);
  for (int n = 0; n < point_num; n++) {
    const double* x = &node_xyz[3 * static_cast<size_t>(n)];
    bool match = false;
    if (r.kind == 0) match = on_plane(r, x);
    if (r.kind == 1) match = in_rectangle(r, x, o1, o2);
    if (r.kind == 2) match = in_box(r, x);
    if (match) fixed.push_back(n);
  }
}

}  // namespace

void set_boundary_condition(int* free_list, int* dof_map, int fn_free) {
  printf("Boundary Condition\n");
  std::vector<int> fixed_nodes;
  const int records = std::min<int>(bc_num, static_cast<int>(bc.size()));
  for (int i = 0; i < records; i++) select_supported_nodes(i, bc[i], fixed_nodes);
  printf("fix_node_num=%d\n", static_cast<int>(fixed_nodes.size()));

  std::vector<char> fixed(fn_free, 0);
  int distinct = 0;
  for (int n : fixed_nodes) {
    printf("%d:%d,%d,%d\r", n, 3 * n, 3 * n + 1, 3 * n + 2);
    if (3 * n + 2 >= fn_free || fixed[3 * n]) continue;
    fixed[3 * n] = fixed[3 * n + 1] = fixed[3 * n + 2] = 1;
    distinct++;
  }
  printf("\n");
  fn = fn_free - 3 * distinct;

  printf("free_degree\n");
  int k = 0;
  for (int d = 0; d < fn_free; d++)
    if (!fixed[d]) free_list[k++] = d;
  printf("free_degree\n");
  k = 0;
  for (int d = 0; d < fn_free; d++) dof_map[d] = fixed[d] ? -1 : k++;
}

}  // namespace quarzel
