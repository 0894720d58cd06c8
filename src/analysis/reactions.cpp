/*
 * Support forces come from multiplying the matrix rows of the held DOFs, copied before elimination
 * removes them, with the full displacement. keep_held_rows therefore needs the unsupported matrix,
 * and held_row_forces turns its copy into a vector in full numbering that sum_reactions reads node
 * by node. The load resultant is computed separately and only carried along, so the printed table
 * can show it beside the total.
 */
#include "analysis/reactions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "fem/boundary_condition.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

void print_resultant(const char* label, const ForceResultant& r) {
  std::printf("  %-24s %13.5e %13.5e %13.5e %13.5e %13.5e %13.5e\n", label, r.force[0], r.force[1],
              r.force[2], r.moment[0], r.moment[1], r.moment[2]);
}

}  // namespace

void keep_held_rows(const CompressedRows& rows, const std::vector<double>& K,
                    const std::vector<int>& dof_map, HeldRows& held) {
  // The reset drops rows kept by an earlier call. The leading 0 lets start[i] and start[i + 1]
  // bound row i even when that row has no entries.
  held = HeldRows();
  held.start.push_back(0);
  for (std::size_t d = 0; d < dof_map.size(); d++) {
    if (dof_map[d] != -1) continue;
    held.dof.push_back(static_cast<int>(d));
    const int first = rows.row_start[d], count = rows.row_len[d];
    held.col.insert(held.col.end(), rows.cols.begin() + first, rows.cols.begin() + first + count);
    held.value.insert(held.value.end(), K.begin() + first, K.begin() + first + count);
    held.start.push_back(static_cast<int>(held.col.size()));
  }
}

std::vector<double> held_row_forces(const HeldRows& held, const std::vector<double>& u) {
  std::vector<double> support(u.size(), 0.0);
  for (std::size_t i = 0; i < held.dof.size(); i++) {
    double sum = 0.0;
    for (int k = held.start[i]; k < held.start[i + 1]; k++) sum += held.value[k] * u[held.col[k]];
    support[held.dof[i]] = sum;
  }
  return support;
}

ForceResultant load_resultant(const std::vector<double>& F, const int* free_list, int count,
                              const double* xyz) {
  ForceResultant r;
  for (int i = 0; i < count; i++) {
    const int d = free_list[i];
    double f[3] = {0.0, 0.0, 0.0};
    // Each free DOF carries one component: d = 7 is node 2 counted from 0 and direction y, so its
    // moment is taken at xyz + 6.
    f[d % 3] = F[i];
    r.add(f, xyz + 3 * static_cast<std::size_t>(d / 3));
  }
  return r;
}

ForceResultant load_resultant(const std::vector<double>& F_full, const double* xyz) {
  ForceResultant r;
  // Written as 3 * n + 2 < size so that an empty vector gives no pass; size() - 2 would wrap
  // around.
  for (std::size_t n = 0; 3 * n + 2 < F_full.size(); n++) r.add(&F_full[3 * n], xyz + 3 * n);
  return r;
}

SetReactions sum_reactions(const std::vector<double>& support, const std::vector<int>& dof_map,
                           const double* xyz, const ForceResultant& loads) {
  SetReactions r;
  r.loads = loads;
  const int records = std::min<int>(bc_num, static_cast<int>(bc.size()));
  r.records.resize(records);
  for (int i = 0; i < records; i++) r.records[i].name = bc[i].name;
  const std::vector<int> record = first_support_record();
  r.node_force.assign(3 * static_cast<std::size_t>(point_num), 0.0);
  for (int n = 0; n < point_num; n++) {
    const std::size_t p = 3 * static_cast<std::size_t>(n);
    // The x DOF decides for the whole node: if it is held, all three components count as support
    // force.
    if (p + 2 >= dof_map.size() || dof_map[p] != -1) continue;
    const double f[3] = {support[p], support[p + 1], support[p + 2]};
    for (int k = 0; k < 3; k++) r.node_force[p + k] = f[k];
    r.total.add(f, xyz + p);
    // A held node without a usable record is already in the total, so the records need not add up
    // to it.
    if (record[n] < 0 || record[n] >= records) continue;
    r.records[record[n]].sum.add(f, xyz + p);
    r.records[record[n]].nodes++;
  }
  return r;
}

void print_reactions(const SetReactions& r) {
  std::printf("Reactions [N] and their moments about the origin [N m]:\n");
  std::printf("  %-24s %13s %13s %13s %13s %13s %13s\n", "record", "Fx", "Fy", "Fz", "Mx", "My",
              "Mz");
  for (const RecordReaction& rec : r.records) {
    char label[64];
    std::snprintf(label, sizeof label, "%s (%d nodes)", rec.name.c_str(), rec.nodes);
    print_resultant(label, rec.sum);
  }
  print_resultant("total", r.total);
  print_resultant("applied loads", r.loads);
}

}  // namespace quarzel
