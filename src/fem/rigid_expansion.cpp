/*
 * Turns the condensed solution back into one value per free DOF. A RigidMasters table, built for
 * one shared body or one body per element, tells each rigid element where to find its six master
 * values and its reference point. The expansion scatters x into a work array over all DOFs,
 * overwrites the rigid nodes with their body's motion, moves the RigidCombine points in the model
 * store, and finally gathers the free DOFs back into x.
 */
#include "fem/rigid_expansion.h"

#include <cmath>

#include "model/model_store.h"

namespace quarzel {

namespace {

// u = U + Σ over the axis rotations of (R_axis(θ) - I) d, each rotation applied to d alone:
// ux = Ux + (cos θy − 1) dx + sin θy dz + (cos θz − 1) dx − sin θz dy, and cyclically.
void rigid_motion(const double* master, const double* d, double* u) {
  const double* U = master;
  const double* t = master + 3;
  // For small angles this reduces to U + θ × d. With θz = π/2 and d = (1, 0, 0) it adds (-1, 1,
  // 0), a full quarter turn.
  u[0] = U[0] + (std::cos(t[1]) - 1) * d[0] + std::sin(t[1]) * d[2] + (std::cos(t[2]) - 1) * d[0] -
         std::sin(t[2]) * d[1];
  u[1] = U[1] + (std::cos(t[0]) - 1) * d[1] - std::sin(t[0]) * d[2] + (std::cos(t[2]) - 1) * d[1] +
         std::sin(t[2]) * d[0];
  u[2] = U[2] + (std::cos(t[0]) - 1) * d[2] + std::sin(t[0]) * d[1] + (std::cos(t[1]) - 1) * d[2] -
         std::sin(t[1]) * d[0];
}

// The six master values of rigid element e from the condensed x; false when it has no masters.
bool master_values(const std::vector<double>& x, int fn_r, const RigidMasters& masters, int e,
                   double* value) {
  for (int k = 0; k < 6; k++) {
    const int m = masters.index[6 * e + k];
    // On false, value may be partly filled, so callers skip the element.
    if (m < 0 || m >= fn_r) return false;
    value[k] = x[m];
  }
  return true;
}

void move_rigid_combine_points(const std::vector<double>& x, int fn_r,
                               const RigidMasters& masters) {
  for (int i = 0; i < rigid_combine_num; i++) {
    RigidCombine& c = rigid_combine[i];
    double value[6];
    const int e = c.rigid_b_id;
    // The range test on e must come first, since e indexes the masters table.
    if (e < 0 || e >= rigid_element_num || !master_values(x, fn_r, masters, e, value)) continue;
    double d[3], u[3];
    for (int k = 0; k < 3; k++) d[k] = c.point[k] - masters.ref_point[3 * e + k];
    rigid_motion(value, d, u);
    for (int k = 0; k < 3; k++) c.point[k] += u[k];
  }
}

}  // namespace

RigidMasters one_rigid_body(const int rigid_index[6], const double* ref_shift) {
  RigidMasters m;
  for (int e = 0; e < rigid_element_num; e++) {
    m.index.insert(m.index.end(), rigid_index, rigid_index + 6);
    // Every element gets the first one's point, matching the X0 about which K_F_Rigid took its
    // arms.
    for (int k = 0; k < 3; k++) m.ref_point.push_back(rigid_element[0].point[k] + ref_shift[k]);
  }
  return m;
}

RigidMasters rigid_body_per_element(const int* index, const double* shift) {
  RigidMasters m;
  m.index.assign(index, index + 6 * static_cast<size_t>(rigid_element_num));
  for (int e = 0; e < rigid_element_num; e++)
    for (int k = 0; k < 3; k++) m.ref_point.push_back(rigid_element[e].point[k] + shift[6 * e + k]);
  return m;
}

void expand_rigid_displacements(std::vector<double>& x, const double* coords,
                                const int* free_list, int free_count, const int* new_free_list,
                                int fn_r, const RigidNodes& rigid, const RigidMasters& masters) {
  if (static_cast<int>(x.size()) < free_count) x.resize(free_count, 0.0);
  std::vector<double> work(3 * static_cast<size_t>(point_num), 0.0);
  // At the second master node these entries are rotations, not displacements; the loop below
  // replaces them.
  for (int k = 0; k < fn_r; k++) work[new_free_list[k]] = x[k];
  for (int e = 0; e < rigid_element_num; e++) {
    double value[6];
    const int first = rigid.range[2 * e], count = rigid.range[2 * e + 1];
    if (count == 0 || !master_values(x, fn_r, masters, e, value)) continue;
    for (int p = first; p < first + count; p++) {
      const size_t n = rigid.node[p];
      double d[3];
      for (int k = 0; k < 3; k++) d[k] = coords[3 * n + k] - masters.ref_point[3 * e + k];
      // Assigns rather than adds, so a node listed under two elements keeps the later one's
      // motion.
      rigid_motion(value, d, &work[3 * n]);
    }
  }
  // Must precede the gather, which overwrites the condensed master values in x.
  move_rigid_combine_points(x, fn_r, masters);
  for (int i = 0; i < free_count; i++) x[i] = work[free_list[i]];
}

}  // namespace quarzel
