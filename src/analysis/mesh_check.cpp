/*
 * Guards a run before arrays are sized from the counts of the model store. The mesh check goes
 * from counts to array lengths to node numbers, each stage relying on the one before, and stops at
 * the first fault. The record check runs its tests regardless of each other's result.
 */
#include "analysis/mesh_check.h"

#include <cstddef>
#include <cstdio>

#include "fem/boundary_condition.h"
#include "fem/force_vector.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

bool mesh_is_usable(int npe) {
  if (element_num <= 0 || point_num <= 0) {
    report_error("Error: the model has no mesh (element_num=%d, point_num=%d)\n", element_num,
                 point_num);
    return false;
  }
  // Needs fn still at its full count, so it must run before the supports reduce fn to the free
  // DOFs.
  if (ele_node.size() < static_cast<size_t>(element_num) * npe ||
      node_xyz.size() < 3 * static_cast<size_t>(point_num) || fn != 3 * point_num) {
    report_error("Error: the mesh arrays do not match element_num=%d, point_num=%d, fn=%d\n",
                 element_num, point_num, fn);
    return false;
  }
  for (size_t i = 0; i < static_cast<size_t>(element_num) * npe; i++)
    if (ele_node[i] < 1 || ele_node[i] > point_num) {
      // Elements are numbered from 1 here: with npe = 8, i = 17 lies in element 3.
      report_error("Error: element %zu refers to node %d, outside 1..%d\n", i / npe + 1,
                   ele_node[i], point_num);
      return false;
    }
  return true;
}

// A record the reader left out is a support, part or load the analysis would silently lack.
bool no_record_dropped(bool loads) {
  const int dropped = records_dropped + (loads ? loads_dropped : 0);
  if (dropped == 0) return true;
  report_error(
      "ERROR: %s: %d record(s) of the model were left out (see the errors of the model "
      "file); the analysis is not started\n",
      model_file_name, dropped);
  return false;
}

bool records_reach_the_mesh(bool loads) {
  // Both results are taken before the && and the load check stands first in it, so one failure
  // does not suppress the messages of the others.
  const bool kept = no_record_dropped(loads);
  const bool supports = every_support_holds_a_node();
  return (!loads || every_load_reaches_a_node()) && supports && kept;
}

}  // namespace quarzel
