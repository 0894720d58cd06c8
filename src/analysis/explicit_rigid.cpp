/*
 * Condenses each rigid element to six master DOFs and carries forces and motion between the full
 * mesh and the shorter run numbering. rigid_numbering has to come first, because it fills s.rigid
 * and s.run, through which the force and motion functions index. In a step, condense_forces turns
 * nodal forces into resultants on the masters, add_rigid_loads adds to those, and once the masters
 * have moved expand_rigid_motion hands increments and velocities back to the nodes. The
 * accumulated disp is advanced last, so the arms of one step are measured from one reference
 * point.
 */
#include "analysis/explicit_rigid.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "fem/rigid_expansion.h"
#include "model/expression.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// Current reference point of rigid element e: its point plus its accumulated translation.
void reference_point(const ExplicitState& s, int e, double c[3]) {
  // The rotations in disp[3..5] do not enter. Arms taken from c are consistent only while node_cur
  // and disp belong to the same step.
  for (int k = 0; k < 3; k++) c[k] = rigid_element[e].point[k] + s.rigid[e].disp[k];
}

// The first match wins when a name repeats; -1 makes add_rigid_loads skip the load.
int rigid_element_named(const char* name) {
  for (int e = 0; e < rigid_element_num; e++)
    if (std::strcmp(rigid_element[e].name, name) == 0) return e;
  return -1;
}

// Every rigid element is a body with masters of its own: a node held by two of them would be
// moved by both. Names the first such node and its two elements; true when there is none.
bool rigid_elements_are_disjoint(const RigidNodes& rn) {
  std::vector<int> owner(point_num, -1);
  for (int e = 0; e < rigid_element_num; e++)
    for (int j = rn.range[2 * e]; j < rn.range[2 * e] + rn.range[2 * e + 1]; j++) {
      const int n = rn.node[j];
      if (owner[n] < 0) {
        owner[n] = e;
        continue;
      }
      const int first = owner[n];
      report_error(
          "Error: %s: rigid elements %d (%s) and %d (%s) both hold node %d; in explicit "
          "dynamics each rigid element moves as a body of its own, so their regions must not "
          "share a node\n",
          model_file_name, first + 1, rigid_element[first].name, e + 1, rigid_element[e].name,
          n + 1);
      return false;
    }
  return true;
}

}  // namespace

// fn must be the free DOF count on entry, matching the order of m_free and k_free; on success it
// becomes the run DOF count. A false return leaves fn, s.run and the run arrays untouched.
bool rigid_numbering(ExplicitState& s, const std::vector<double>& m_free,
                     const std::vector<double>& k_free) {
  s.rigid_nodes = collect_rigid_nodes(s.free_list.data(), fn);
  const RigidNodes& rn = s.rigid_nodes;
  if (!rigid_elements_are_disjoint(rn)) return false;
  s.rigid.assign(rigid_element_num, RigidBodyState());
  // Per node: -1 not rigid, -2 rigid and dropped, else 2 e (translation master node of e) or
  // 2 e + 1 (rotation master node).
  std::vector<int> role(point_num, -1);
  // Every rigid node is first marked dropped, then the loop below raises the two masters; in the
  // other order the masters would be dropped too.
  for (int n : rn.node) role[n] = -2;
  for (int e = 0; e < rigid_element_num; e++) {
    RigidBodyState& r = s.rigid[e];
    r.start = rn.range[2 * e];
    r.count = rn.range[2 * e + 1];
    // The count is tested first, so the second node is read only when the element has one.
    if (r.count < 2 || rn.node[r.start] == rn.node[r.start + 1]) {
      report_error(
          "Error: %s: rigid element %d (%s) holds %d free nodes; it needs two distinct "
          "ones for its translation and rotation masters\n",
          model_file_name, e, rigid_element[e].name, r.count);
      return false;
    }
    role[rn.node[r.start]] = 2 * e;
    role[rn.node[r.start + 1]] = 2 * e + 1;
  }
  std::printf("Rigid Transformaion\n");
  std::printf("   fn_r=%d, fn_fix=%d, fn_free=%d\n",
              3 * (point_num - static_cast<int>(rn.node.size())) + 6 * rigid_element_num, fn,
              fn_free);
  std::printf("   node_num for rigid transform : %d\n", static_cast<int>(rn.node.size()));
  s.run.full_of.clear();
  s.run.run_of.assign(fn_free, -1);
  std::vector<int> free_of_run;
  for (int i = 0; i < fn; i++) {
    const int dof = s.free_list[i], n = dof / 3;
    if (role[n] == -2) continue;
    const int r = static_cast<int>(s.run.full_of.size());
    // Example: role 3 is the rotation master of element 1, so its DOF with dof % 3 = 2 becomes
    // master[5] of s.rigid[1].
    if (role[n] >= 0) s.rigid[role[n] / 2].master[3 * (role[n] % 2) + dof % 3] = r;
    s.run.run_of[dof] = r;
    s.run.full_of.push_back(dof);
    // m_free and k_free follow the free list, not the full DOF numbers, so the position in that
    // list is kept as well.
    free_of_run.push_back(i);
  }
  const int run_fn = static_cast<int>(s.run.full_of.size());
  std::printf("   r=%d\n", run_fn);
  std::printf("rigid_index at fn_rigid:\n");
  for (const RigidBodyState& r : s.rigid) {
    for (int d : r.master) std::printf("  %d", d);
    std::printf("\n");
  }
  std::printf("fn=%d (fn_rigid=%d)\n", run_fn, run_fn);
  s.m.assign(run_fn, 0.0);
  s.k.assign(run_fn, 0.0);
  for (int r = 0; r < run_fn; r++) {
    s.m[r] = m_free[free_of_run[r]];
    s.k[r] = k_free[free_of_run[r]];
  }
  for (int e = 0; e < rigid_element_num; e++) {
    RigidBodyState& r = s.rigid[e];
    std::printf("j_s=%d, j_e=%d\n", r.start, r.start + r.count);
    double mt[3] = {}, kt[3] = {}, mr[3] = {}, kr[3] = {};
    for (int j = r.start; j < r.start + r.count; j++) {
      const int n = rn.node[j];
      double m3[3], k3[3];
      for (int c = 0; c < 3; c++) {
        const int i = s.dof_map[3 * n + c];
        m3[c] = i >= 0 ? m_free[i] : 0.0;
        k3[c] = i >= 0 ? k_free[i] : 0.0;
        mt[c] += m3[c];
        kt[c] += k3[c];
      }
      double d[3];
      for (int c = 0; c < 3; c++)
        d[c] = node_xyz[3 * static_cast<size_t>(n) + c] - rigid_element[e].point[c];
      // Arms to the first power: a, b, c are the distances from the x, y and z axes.
      const double a = std::sqrt(d[1] * d[1] + d[2] * d[2]);
      const double b = std::sqrt(d[0] * d[0] + d[2] * d[2]);
      const double cz = std::sqrt(d[0] * d[0] + d[1] * d[1]);
      mr[0] += m3[1] * b + m3[2] * cz;
      mr[1] += m3[0] * a + m3[2] * cz;
      mr[2] += m3[0] * a + m3[1] * b;
      kr[0] += k3[1] * b + k3[2] * cz;
      kr[1] += k3[0] * a + k3[2] * cz;
      kr[2] += k3[0] * a + k3[1] * b;
    }
    for (int c = 0; c < 3; c++) {
      // Overwrites the single-node values copied above with the sums for the whole body, so this
      // has to follow that copy.
      s.m[r.master[c]] = mt[c];
      s.k[r.master[c]] = kt[c];
      s.m[r.master[3 + c]] = mr[c];
      s.k[r.master[3 + c]] = kr[c];
    }
    std::printf(" Mx=%.3e, My=%.3e, Mz=%.3e\n", mt[0], mt[1], mt[2]);
    std::printf(" Ixx=%.3e, Iyy=%.3e, Izz=%.3e\n", mr[0], mr[1], mr[2]);
  }
  s.c.assign(run_fn, 0.0);
  // C_alfa is the fraction of critical damping of each DOF: m = 4, k = 9 and C_alfa = 0.5 give c =
  // 2 * 6 * 0.5 = 6. It needs the masters' final m and k.
  for (int r = 0; r < run_fn; r++) s.c[r] = 2.0 * std::sqrt(s.m[r] * s.k[r]) * C_alfa;
  fn = run_fn;
  return true;
}

void condense_forces(const ExplicitState& s, const std::vector<double>& full,
                     std::vector<double>& run, bool add) {
  const int* full_of = s.run.full_of.data();
  parallel_items(static_cast<long long>(run.size()), kValueGrain,
                 [&](long long i) { run[i] = (add ? run[i] : 0.0) + full[full_of[i]]; });
  for (int e = 0; e < static_cast<int>(s.rigid.size()); e++) {
    const RigidBodyState& r = s.rigid[e];
    double c[3], f[3] = {}, moment[3] = {};
    reference_point(s, e, c);
    for (int j = r.start; j < r.start + r.count; j++) {
      const size_t n = s.rigid_nodes.node[j];
      const double* fn3 = &full[3 * n];
      double d[3];
      for (int k = 0; k < 3; k++) {
        f[k] += fn3[k];
        d[k] = node_cur[3 * n + k] - c[k];
      }
      // Cross product d x f: an arm (0, 2, 0) with a force (0, 0, 5) gives the moment (10, 0, 0).
      moment[0] += d[1] * fn3[2] - d[2] * fn3[1];
      moment[1] += d[2] * fn3[0] - d[0] * fn3[2];
      moment[2] += d[0] * fn3[1] - d[1] * fn3[0];
    }
    // The master nodes' own entries were gathered above as if they were plain DOFs.
    for (int k = 0; k < 3; k++) {
      const double own_t = full[s.run.full_of[r.master[k]]],
                   own_r = full[s.run.full_of[r.master[3 + k]]];
      // Taking off the own entry leaves just the resultant: with an own force of 3 and a sum of
      // 10, run gains 3 above and 7 here. Earlier contents survive when add is true.
      run[r.master[k]] += f[k] - own_t;
      run[r.master[3 + k]] += moment[k] - own_r;
    }
  }
}

// s.F must already hold the condensed loads, since condense_forces with add false would wipe what
// is added here.
void add_rigid_loads(ExplicitState& s) {
  for (int i = 0; i < rigid_force_num; i++) {
    const RigidForce& f = rigid_force[i];
    const int e = rigid_element_named(f.rigid_name);
    // dir indexes master directly: 0 to 2 are forces, 3 to 5 moments. Other values and unknown
    // names are skipped silently.
    if (e < 0 || f.dir < 0 || f.dir > 5) continue;
    s.F[s.rigid[e].master[f.dir]] += evaluate(f.value_expr);
  }
  for (int i = 0; i < rigid_combine_num; i++) {
    const RigidCombine& rc = rigid_combine[i];
    const int a = rc.rigid_a_id, b = rc.rigid_b_id;
    if (a < 0 || b < 0 || a >= rigid_element_num || b >= rigid_element_num) continue;
    const RigidBodyState &A = s.rigid[a], &B = s.rigid[b];
    for (int k = 0; k < 3; k++) {
      const double f = rc.value[k] * (rc.point[k] - rigid_element[a].point[k] - A.disp[k]);
      s.F[A.master[k]] += f;
      s.F[B.master[k]] -= f;
      // A torsion spring on the relative rotation: stiffness 50 with rotations 0.03 and 0.01 gives
      // g = 1, which turns A back and B forward by equal moments.
      const double g = rc.value[3 + k] * (A.disp[3 + k] - B.disp[3 + k]);
      s.F[A.master[3 + k]] -= g;
      s.F[B.master[3 + k]] += g;
    }
  }
}

// Needs the new s.du and s.v, and node_cur still at the old positions; the caller moves node_cur
// afterwards.
void expand_rigid_motion(ExplicitState& s) {
  std::vector<int> index(6 * s.rigid.size());
  std::vector<double> shift(6 * s.rigid.size());
  for (size_t e = 0; e < s.rigid.size(); e++)
    for (int k = 0; k < 6; k++) {
      index[6 * e + k] = s.rigid[e].master[k];
      shift[6 * e + k] = s.rigid[e].disp[k];
    }
  std::vector<double>& x = s.expand_work;
  x.assign(s.du.begin(), s.du.end());
  expand_rigid_displacements(x, node_cur.data(), s.free_list.data(), s.free_count,
                             s.run.full_of.data(), static_cast<int>(s.du.size()), s.rigid_nodes,
                             rigid_body_per_element(index.data(), shift.data()));
  for (int i = 0; i < s.free_count; i++) s.du_full[s.free_list[i]] = x[i];
  // Comes before disp is advanced, because node_cur has not moved yet: a reference point already
  // shifted would make every arm wrong by the step's translation.
  set_rigid_node_velocities(s);
  for (RigidBodyState& r : s.rigid)
    for (int k = 0; k < 6; k++) r.disp[k] += s.du[r.master[k]];
}

// Also overwrites v_full at the master nodes. This matters for the rotation master, where the run
// DOFs scattered by advance_motion are angular velocities.
void set_rigid_node_velocities(ExplicitState& s) {
  for (size_t e = 0; e < s.rigid.size(); e++) {
    RigidBodyState& r = s.rigid[e];
    double c[3];
    reference_point(s, static_cast<int>(e), c);
    for (int k = 0; k < 6; k++) r.vel[k] = s.v[r.master[k]];
    for (int j = r.start; j < r.start + r.count; j++) {
      const size_t n = s.rigid_nodes.node[j];
      const double d[3] = {node_cur[3 * n] - c[0], node_cur[3 * n + 1] - c[1],
                           node_cur[3 * n + 2] - c[2]};
      const double* w = r.vel + 3;
      // Example: w = (0, 0, 2) and d = (0.5, 0, 0) add 1 to the y velocity.
      s.v_full[3 * n] = r.vel[0] + w[1] * d[2] - w[2] * d[1];
      s.v_full[3 * n + 1] = r.vel[1] + w[2] * d[0] - w[0] * d[2];
      s.v_full[3 * n + 2] = r.vel[2] + w[0] * d[1] - w[1] * d[0];
    }
  }
}

void print_master_velocities(const ExplicitState& s) {
  for (const RigidBodyState& r : s.rigid) {
    const double* v = s.v_new.data();
    std::printf("Vr:%.3e,%.3e,%.3e,%.3e,%.3e,%.3e\n", v[r.master[0]], v[r.master[1]],
                v[r.master[2]], v[r.master[3]], v[r.master[4]], v[r.master[5]]);
  }
}

}  // namespace quarzel
