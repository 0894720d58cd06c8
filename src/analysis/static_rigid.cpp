/*
 * Shrinks the linear static system onto the six rigid masters before the solve and spreads the
 * solution back afterwards. StaticRigid carries the node list, the condensed numbering and the old
 * equation count from one step to the other. The load resultant reads the condensed F, so it
 * belongs after the condensation.
 */
#include "analysis/static_rigid.h"

#include <cstdio>

#include "fem/rigid_expansion.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// The linear analysis turns the body about the undeformed reference point.
const double kNoShift[6] = {0, 0, 0, 0, 0, 0};

}  // namespace

bool condense_static_rigid(StaticRigid& r, CompressedRows& rows, std::vector<double>& K,
                           std::vector<double>& F, const std::vector<int>& free_list) {
  // Kept because the condensation changes the global fn, and the expansion needs the old count
  // again.
  r.free_count = fn;
  r.rigid = collect_rigid_nodes(free_list.data(), fn);
  int entries = 0;
  for (int i = 0; i < fn; i++) entries += rows.row_len[i];
  if (!K_F_Rigid(entries, rows.row_len, rows.row_start, rows.cols, K, F, free_list.data(),
                 node_xyz.data(), r.rigid, kNoShift, r.condensed))
    return false;
  std::printf("   fn=%d, fn_r=%d, fn_fix=%d, fn_free=%d\n", fn, r.condensed.fn_r, r.free_count,
              fn_free);
  std::printf("Rigid node\n");
  for (int n : r.rigid.node) std::printf("  %d", n);
  std::printf("\n");
  find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols, fn);
  return true;
}

ForceResultant rigid_load_resultant(const StaticRigid& r, const std::vector<double>& F) {
  ForceResultant loads;
  const int* ri = r.condensed.rigid_index;
  double master[3], none[3] = {0.0, 0.0, 0.0};
  // A negative index marks a master without an equation; it counts as zero load.
  for (int k = 0; k < 3; k++) master[k] = ri[k] >= 0 ? F[ri[k]] : 0.0;
  loads.add(master, rigid_element_num > 0 ? rigid_element[0].point : none);
  for (int k = 0; k < 3; k++) loads.moment[k] += ri[3 + k] >= 0 ? F[ri[3 + k]] : 0.0;
  return loads;
}

void expand_static_rigid(const StaticRigid& r, std::vector<double>& u,
                         const std::vector<int>& free_list) {
  // Restored first, since the call below takes fn as the length of free_list.
  fn = r.free_count;
  expand_rigid_displacements(u, node_xyz.data(), free_list.data(), fn, r.condensed.free_list.data(),
                             r.condensed.fn_r, r.rigid,
                             one_rigid_body(r.condensed.rigid_index, kNoShift));
}

}  // namespace quarzel
