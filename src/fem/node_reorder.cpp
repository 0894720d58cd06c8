/*
 * Renumbers the nodes of the global model in place to narrow the element band, following the
 * ordering setting. The policy routine measures the band, applies the axis sweeps or the graph
 * ordering, and measures again. Each ordering yields an old-to-new table, which one shared routine
 * applies to connectivity, coordinates and stored results together. Those three must change
 * together; data indexed by node elsewhere is not updated here.
 */
#include "fem/node_reorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "fem/node_rcm.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace quarzel {

// With three DOFs per node, nodes d apart couple DOFs up to 3d + 2 apart, and the diagonal adds
// one. An element whose extreme nodes are 5 and 9 gives 3 * 4 + 3 = 15. Only differences count, so
// the 1-based numbers need no shift.
void max_element_band(int* band, int nodes_per_element) {
  *band = 0;
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[static_cast<size_t>(e) * nodes_per_element];
    const auto [lo, hi] = std::minmax_element(nodes, nodes + nodes_per_element);
    *band = std::max(*band, 3 * (*hi - *lo) + 3);
  }
}

namespace {

int ordering_axis(const char* type) {
  if (std::strcmp(type, "LY") == 0) return 1;
  if (std::strcmp(type, "LZ") == 0) return 2;
  if (std::strcmp(type, "LMAX") == 0) {
    // On equal extents the later axis wins, and x remains when neither comparison matches. The
    // comparison is exact, without a tolerance.
    int axis = 0;
    if (model_extent[1] == max_length) axis = 1;
    if (model_extent[2] == max_length) axis = 2;
    return axis;
  }
  return 0;
}

// Componentwise minimum of the part origins; the bounding-box corner when there are no parts.
void reference_point(double ref[3]) {
  // The count is limited to the origins actually stored, three values each.
  const int parts = std::min<int>(part_num, static_cast<int>(part_origin.size() / 3));
  if (parts <= 0) {
    for (int a = 0; a < 3; a++) ref[a] = size_info[a];
    return;
  }
  for (int a = 0; a < 3; a++) ref[a] = part_origin[a];
  for (int i = 1; i < parts; i++)
    for (int a = 0; a < 3; a++) ref[a] = std::min(ref[a], part_origin[3 * i + a]);
}

// The stored results (mode shapes or the six static blocks, three values per node) follow
// their nodes, so a run that fails after the renumbering still shows them on the right nodes.
void renumber_stored_results(const std::vector<int>& new_number) {
  const size_t block = 3 * static_cast<size_t>(point_num);
  // A negative mode_num is raised to 0 before the cast, which would otherwise turn it into a huge
  // count. Only whole blocks present in mode_vec are moved.
  const size_t blocks =
      std::min(static_cast<size_t>(std::max(mode_num, 0)), mode_vec.size() / block);
  // A copy of the block is needed because writing a permutation in place would overwrite values
  // not yet moved.
  std::vector<double> old_block(block);
  for (size_t m = 0; m < blocks; m++) {
    double* values = &mode_vec[m * block];
    std::copy(values, values + block, old_block.begin());
    for (int n = 0; n < point_num; n++)
      for (int a = 0; a < 3; a++) values[3 * new_number[n] + a] = old_block[3 * n + a];
  }
}

// Node n becomes node new_number[n] (0-based) in the connectivity, the coordinates and the results.
void renumber_nodes(const std::vector<int>& new_number, int nodes_per_element) {
  for (int e = 0; e < element_num; e++) {
    printf("  %d/%d\r", e, element_num);
    int* nodes = &ele_node[static_cast<size_t>(e) * nodes_per_element];
    // Connectivity is 1-based while the table is 0-based: if new_number[6] is 2, node 7 becomes
    // node 3.
    for (int i = 0; i < nodes_per_element; i++) nodes[i] = new_number[nodes[i] - 1] + 1;
  }
  printf("\n");

  // The old coordinates are kept aside for the same reason as the result blocks.
  const std::vector<double> old_xyz(node_xyz.begin(), node_xyz.begin() + 3 * point_num);
  for (int n = 0; n < point_num; n++) {
    printf("  %d/%d\r", n, point_num);
    for (int a = 0; a < 3; a++) node_xyz[3 * new_number[n] + a] = old_xyz[3 * n + a];
  }
  printf("\n");
  renumber_stored_results(new_number);
  printf("Complete Reordering Node Numbers\n");
}

}  // namespace

void reorder_nodes_rcm(int nodes_per_element) {
  printf("Reordering Node Numbers\n");
  printf("Reverse Cuthill-McKee from a pseudo-peripheral node\n");
  renumber_nodes(rcm_node_numbers(nodes_per_element), nodes_per_element);
}

void reorder_node_numbers(int nodes_per_element, const char* type) {
  printf("Reordering Node Numbers\n");
  double ref[3];
  reference_point(ref);
  // Moving the reference far back along the axis makes distance behave almost like the coordinate
  // on that axis. With length L, a node offset sideways by L at depth 100 L has distance about
  // 100.005 L, so the nodes are numbered in nearly flat layers across the axis.
  ref[ordering_axis(type)] -= 100.0 * max_length;
  printf("Sub-origin: %e,%e,%e\n", ref[0], ref[1], ref[2]);

  std::vector<double> dist(point_num);
  for (int n = 0; n < point_num; n++) {
    const double* x = &node_xyz[3 * static_cast<size_t>(n)];
    dist[n] = std::sqrt((x[0] - ref[0]) * (x[0] - ref[0]) + (x[1] - ref[1]) * (x[1] - ref[1]) +
                        (x[2] - ref[2]) * (x[2] - ref[2]));
  }
  std::vector<int> order(point_num);
  std::iota(order.begin(), order.end(), 0);
  // Nodes at equal distance keep their current relative order, so the result can depend on the
  // numbering on entry.
  std::stable_sort(order.begin(), order.end(), [&dist](int a, int b) { return dist[a] < dist[b]; });
  std::vector<int> new_number(point_num);
  for (int i = 0; i < point_num; i++) {
    printf("  %d/%d\r", i + 1, point_num);
    // order lists old nodes by new position; this stores the inverse, the form renumber_nodes
    // takes.
    new_number[order[i]] = i;
  }
  printf("\n");
  renumber_nodes(new_number, nodes_per_element);
}

void apply_ordering_policy(int* band, int nodes_per_element) {
  static const char* const kDirection[3] = {"LX", "LY", "LZ"};
  max_element_band(band, nodes_per_element);
  printf("diag_num=%d\n", *band);

  bool candidate[3] = {false, false, false};
  if (std::strcmp(ORDERING_TYPE, "LALL") == 0) {
    candidate[0] = candidate[1] = candidate[2] = true;
  } else {
    // At most one direction matches; LMAX, RCM and unknown settings leave no candidate, so the
    // trial loop does nothing for them.
    for (int a = 0; a < 3; a++) candidate[a] = std::strcmp(ORDERING_TYPE, kDirection[a]) == 0;
  }

  int chosen = -1;
  int chosen_band = 0;
  for (int a = 0; a < 3; a++) {
    if (!candidate[a]) continue;
    // A trial really renumbers the model, so the next direction starts from this numbering and not
    // from the initial one.
    reorder_node_numbers(nodes_per_element, kDirection[a]);
    int b = 0;
    max_element_band(&b, nodes_per_element);
    printf("%s: diag_num=%d\n\n", kDirection[a], b);
    // Strictly smaller, so the earlier direction wins a tie: bands 300, 240 and 240 choose LY.
    if (chosen < 0 || b < chosen_band) {
      chosen = a;
      chosen_band = b;
    }
  }
  // The model still holds the last direction tried, so the chosen one is applied again. With a
  // single candidate this repeat changes nothing, as the nodes are already in that order.
  if (chosen >= 0) {
    reorder_node_numbers(nodes_per_element, kDirection[chosen]);
    printf("Ordering: min_direc=%s\n", kDirection[chosen]);
  }
  if (std::strcmp(ORDERING_TYPE, "LMAX") == 0) {
    reorder_node_numbers(nodes_per_element, "LMAX");
    printf("Ordering: min_direc=LMAX\n");
  }
  if (std::strcmp(ORDERING_TYPE, "RCM") == 0) {
    reorder_nodes_rcm(nodes_per_element);
    printf("Ordering: min_direc=RCM\n");
  }

  *band = 0;
  // Measured afresh, so the caller gets the band of the final numbering; with no matching setting
  // it equals the first value.
  max_element_band(band, nodes_per_element);
  printf("diag_num=%d\n\n", *band);
}

}  // namespace quarzel
