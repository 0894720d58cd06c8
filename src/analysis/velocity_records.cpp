/*
 * Checks velocity records, finds the nodes their boxes hold, and writes their values into the
 * run's velocity vector. The box search is done once on the model's stored coordinates and kept as
 * DOF triples, so applying a record later needs no new search. Values are assigned, not added, so
 * where two records reach the same DOF the later one wins.
 */
#include "analysis/velocity_records.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "model/expression.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// Relies on the masters being numbered in two consecutive triples, so only the first of each is
// looked up: with master[0] = 12, run DOFs 12 to 14 match. A negative first entry means no such
// triple.
bool is_master(int run_dof, const std::vector<RigidBodyState>& rigid) {
  for (const RigidBodyState& r : rigid)
    for (int first : {r.master[0], r.master[3]})
      if (first >= 0 && run_dof >= first && run_dof <= first + 2) return true;
  return false;
}

bool in_box(const double* x, const double* box) {
  // Box bounds come as min, max pairs per axis. The negated test also turns away a NaN coordinate.
  for (int a = 0; a < 3; a++)
    if (!(x[a] >= box[2 * a] - 1e-6 && x[a] <= box[2 * a + 1] + 1e-6)) return false;
  return true;
}

// The first rigid element (or part) of that name; the first one when none matches.
template <class Record>
int first_named(const std::vector<Record>& table, int count, const char* name) {
  for (int i = 0; i < count && i < static_cast<int>(table.size()); i++)
    if (std::strcmp(table[i].name, name) == 0) return i;
  return 0;
}

void apply_to_part(const VelocityCondition& r, double value, const double* xyz, double* v,
                   const RunNumbering& run, const std::vector<RigidBodyState>& rigid) {
  const int p = first_named(part, part_num, r.target_object);
  // The name search gives 0 even for an empty table, so the index is checked before use.
  if (p >= static_cast<int>(part_ele_end.size())) return;
  // Ends are cumulative: with ends 100 and 250, part 1 owns elements 100 to 249.
  const int first = p > 0 ? part_ele_end[p - 1] : 0;
  const int npe = nodes_per_element();
  double omega[3] = {};
  if (r.dir >= 3) omega[r.dir - 3] = value;
  for (int e = first; e < part_ele_end[p]; e++)
    for (int a = 0; a < npe; a++) {
      const int n = ele_node[static_cast<size_t>(e) * npe + a] - 1;
      const int d0 = run.run_of[3 * n];
      // Rigid masters are skipped because their DOFs are not those of an ordinary node. Nodes
      // shared by elements are simply written again with the same value.
      if (d0 < 0 || is_master(d0, rigid)) continue;
      if (r.dir < 3) {
        v[run.run_of[3 * n + r.dir]] = value;
        continue;
      }
      // For a part, area[1] to area[3] hold the centre of rotation rather than box bounds.
      const double rr[3] = {xyz[3 * n] - r.area[1], xyz[3 * n + 1] - r.area[2],
                            xyz[3 * n + 2] - r.area[3]};
      // Cross product of omega and the arm: 2 about z with arm (3, 0, 0) gives (0, 6, 0).
      v[run.run_of[3 * n]] = omega[1] * rr[2] - omega[2] * rr[1];
      v[run.run_of[3 * n + 1]] = omega[2] * rr[0] - omega[0] * rr[2];
      v[run.run_of[3 * n + 2]] = omega[0] * rr[1] - omega[1] * rr[0];
    }
}

// The velocity at time 0 and the box: an infinity there is in every node it reaches at once.
bool finite_at_the_start(const VelocityCondition& r) {
  // The expression reads the global time, so it is set to zero for one evaluation and put back
  // before returning.
  const double now = time;
  time = 0.0;
  const double value = evaluate(r.value_expr);
  time = now;
  bool finite = std::isfinite(value);
  for (double bound : r.area) finite = finite && std::isfinite(bound);
  return finite;
}

}  // namespace

bool check_velocity_records(const char* section, const std::vector<VelocityCondition>& records,
                            int count) {
  bool ok = true;
  for (int i = 0; i < count; i++) {
    const VelocityCondition& r = records[i];
    const char* problem = nullptr;
    // The first problem found is the one reported for a record; the expression is evaluated only
    // once the direction and target have passed. The loop goes on after a failure, so one run
    // lists every bad record.
    if (r.dir < 0 || r.dir > 5)
      problem = "its direction is none of x, y, z, rx, ry, rz";
    else if (r.target < 1 || r.target > 3)
      problem = "its target is none of area, rigid_element, part";
    else if (r.target == 1 && r.dir >= 3)
      problem =
          "a box (\"area\") of nodes takes translations only; give a rotation to a part or a "
          "rigid element";
    else if (r.target == 2 && rigid_element_num <= 0)
      problem = "the model has no rigid element";
    else if (!finite_at_the_start(r))
      problem = "its velocity at time 0 or a bound of its box is not a finite number";
    if (problem) {
      report_error("Error: %s record %d (%s, %s, %s): %s\n", section, i, r.name, r.dir_name,
                   r.target_name, problem);
      ok = false;
    }
  }
  return ok;
}

void resolve_velocity_records(const std::vector<VelocityCondition>& records, int count,
                              const RunNumbering& run, const std::vector<RigidBodyState>& rigid,
                              VelocityNodes& out) {
  out.start.assign(count, 0);
  out.count.assign(count, 0);
  out.triples.clear();
  const int triples = static_cast<int>(run.full_of.size()) / 3;
  for (int i = 0; i < count; i++) {
    out.start[i] = static_cast<int>(out.triples.size());
    if (records[i].target != 1) continue;
    for (int k = 0; k < triples; k++) {
      // Back from run to full numbering: if full_of[12] is 21, triple 4 belongs to node 7.
      const int node = run.full_of[3 * k] / 3;
      if (in_box(&node_xyz[3 * static_cast<size_t>(node)], records[i].area) &&
          !is_master(3 * k, rigid))
        out.triples.push_back(k);
    }
    out.count[i] = static_cast<int>(out.triples.size()) - out.start[i];
  }
}

void apply_velocity_records(const std::vector<VelocityCondition>& records, int count,
                            const double* xyz, double* v, const RunNumbering& run,
                            const std::vector<RigidBodyState>& rigid, const VelocityNodes& nodes) {
  for (int i = 0; i < count; i++) {
    const VelocityCondition& r = records[i];
    // Evaluated once per record, so all the nodes it reaches get the same value, or the same
    // angular velocity.
    const double value = evaluate(r.value_expr);
    if (r.target == 1 && r.dir >= 0 && r.dir < 3) {
      for (int j = nodes.start[i]; j < nodes.start[i] + nodes.count[i]; j++)
        v[3 * nodes.triples[j] + r.dir] = value;
    } else if (r.target == 2 && !rigid.empty() && r.dir >= 0 && r.dir < 6) {
      const int e = first_named(rigid_element, rigid_element_num, r.target_object);
      const int dof = rigid[e].master[r.dir];
      // Masters include rotations, so directions 3 to 5 are written directly here, with no cross
      // product; a master without a run DOF is left out.
      if (dof >= 0) v[dof] = value;
    } else if (r.target == 3 && r.dir >= 0 && r.dir < 6) {
      apply_to_part(r, value, xyz, v, run, rigid);
    }
  }
}

}  // namespace quarzel
