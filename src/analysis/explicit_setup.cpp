/*
 * Prepares one explicit dynamics run: it checks the model and the time settings, numbers the DOFs,
 * builds lumped mass, damping and external force, and fills the global explicit_state that the
 * time loop then steps. Data passes through three numberings: full (3 per node), free (supports
 * removed) and run (what the time step integrates), linked by free_list, dof_map and full_of. The
 * assembled matrices live just long enough to give their diagonals; the stable step comes from
 * element products instead. Checks come before the work that relies on them, and the arrays are
 * sized once the step has been accepted. A refusal reports its reason and leaves the state
 * inactive.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numeric>
#include <vector>

#include "analysis/explicit_rigid.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "analysis/mesh_check.h"
#include "analysis/node_results.h"
#include "analysis/stable_time_step.h"
#include "analysis/wall_forces.h"
#include "fem/boundary_condition.h"
#include "fem/element_check.h"
#include "fem/element_matrices.h"
#include "fem/force_vector.h"
#include "fem/node_reorder.h"
#include "model/element_traits.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/node_directions.h"
#include "model/reaction_results.h"
#include "model/report.h"
#include "model/run_results.h"
#include "solver/compressed_rows.h"

namespace quarzel {

// The one instance behind the extern declaration. explicit_setup replaces it whole, so nothing may
// keep a pointer into its arrays from one run to the next.
ExplicitState explicit_state;

namespace {

// Values that would make the time loop endless, empty or undefined are refused up front.
bool time_settings_usable() {
  // Written as a negated comparison so that NaN is refused too; infinity passes it and needs the
  // second test.
  if (!(d_time > 0.0) || !std::isfinite(d_time)) {
    report_error("Error: %s: d_time=%e; the time increment must be a positive number\n",
                 model_file_name, d_time);
    return false;
  }
  // Also protects set_time_counts, which divides by d_time * output_frequency.
  if (output_frequency <= 0) {
    report_error(
        "Error: %s: output_frequency=%d; frames are stored every output_frequency steps, "
        "which must be at least 1\n",
        model_file_name, output_frequency);
    return false;
  }
  // The factor just above 1 makes up for rounding before the count is truncated: 0.3 / 0.1 gives
  // 2.9999999999999996 in doubles and would lose the last step. set_time_counts uses the same
  // factor, so the count checked here is the count it gets.
  const double steps = 1.0000001 * end_time / d_time;
  // The negated test catches NaN as well as a negative end_time. Half of INT_MAX leaves room for
  // the + 1 in set_time_counts and keeps the cast to int defined.
  if (!(steps >= 0.0) || steps > INT_MAX / 2) {
    report_error(
        "Error: %s: end_time=%e with d_time=%e gives %e time steps; end_time must be zero "
        "or positive and the count must stay below %d\n",
        model_file_name, end_time, d_time, steps, INT_MAX / 2);
    return false;
  }
  return true;
}

// Elements whose part names no material have no D matrix: they carry no stress. Returns their
// number.
int report_missing_materials(const ElementTopology& topo) {
  int missing = 0;
  for (int e = 0; e < topo.element_num; e++) {
    const int m = topo.material_of[e];
    if (m >= 0 && m < material_num) continue;
    // Counting goes on past ten while the printing stops, so a mesh with thousands of such
    // elements gives ten warnings and one total.
    if (missing++ < 10) {
      std::printf("mat_id = %d\n", m);
      report_warning(
          "Warning: element %d has no material in the table of %d; it carries no stress\n", e + 1,
          material_num);
    }
  }
  if (missing > 10) report_warning("Warning: %d elements in all have no material\n", missing);
  return missing;
}

// Keeps a pointer to Dmat instead of a copy: the table must outlive mats and stay at its address.
// explicit_setup passes members of the same global state, so copying or moving that state after
// this call would leave the pointer on the old table.
void set_plastic_materials(PlasticMaterials& mats, const DmatTable& Dmat) {
  mats.Dmat = &Dmat;
  // The smaller of the two counts, so the loop below cannot read past the material table when the
  // declared number is larger.
  mats.material_num = std::min<int>(material_num, static_cast<int>(material.size()));
  mats.plastic = plastic_analysis;
  mats.G.assign(mats.material_num, 0.0);
  mats.Sy.assign(mats.material_num, 0.0);
  mats.H.assign(mats.material_num, 0.0);
  for (int m = 0; m < mats.material_num; m++) {
    mats.G[m] = material[m].G;
    mats.Sy[m] = material[m].Sy;
    // The third MATERIAL_EXTRA_INFO constant is the hardening modulus; softening is not modelled.
    mats.H[m] = material[m].Sd > 0.0 ? material[m].Sd : 0.0;
    if (plastic_analysis == 1 && material[m].Sd < 0.0)
      report_warning(
          "Warning: material %d (%s): hardening modulus H=%.3e is negative; softening is not "
          "modelled, H = 0 is used\n",
          m + 1, material[m].name, material[m].Sd);
    if (plastic_analysis == 1 && material[m].G == 0.0 && material[m].Sy == 0.0)
      report_warning(
          "Warning: material %d (%s) has no MATERIAL_EXTRA_INFO (G = Sy = 0): with "
          "Plastic on it stays elastic\n",
          m + 1, material[m].name);
  }
  if (plastic_analysis == 1 && element_type == ElementType::tetra4)
    report_warning(
        "Warning: 4-node tetrahedra have no plastic update: with Plastic on this model "
        "stays elastic\n");
}

// Assembled [K] and [M] rows of the unsupported model, reduced to the lumped and diagonal data.
struct DiagonalData {
  std::vector<double> diagM;  // full numbering, scaled to the consistent total
  std::vector<double> diagK;  // free numbering
  // Sum of the [K] entries left after the supports are eliminated; it is printed as a check and
  // enters no calculation here.
  double vk = 0.0;
};

// Mass of a rigid translation along each axis: the sum of the [M] entries whose row and column
// both move along it, the density times the volume.
std::array<double, 3> translation_masses(const CompressedRows& rows, const std::vector<double>& M,
                                         int dofs) {
  std::array<double, 3> mass{};
  // DOF numbers run x, y, z per node, so the remainder by 3 is the axis. This holds in the full
  // numbering, hence the call before eliminate_fix_index.
  for (int r = 0; r < dofs; r++)
    for (int k = rows.row_start[r]; k < rows.row_start[r] + rows.row_len[r]; k++)
      if (rows.cols[k] % 3 == r % 3) mass[r % 3] += M[k];
  return mass;
}

// Each axis's diagonal is scaled on its own to that axis's translation mass: with one factor for
// all, a non-cubic element's diagonal, which differs per axis, made a translation's momentum
// depend on its direction.
void scale_to_translation_masses(std::vector<double>& diagM, const std::array<double, 3>& mass) {
  std::array<double, 3> diagonal{};
  for (size_t p = 0; p < diagM.size(); p++) diagonal[p % 3] += diagM[p];
  // Example: x diagonals 1 and 3 add up to 4; with a translation mass of 8 they become 2 and 6,
  // keeping their ratio. An axis whose diagonal sum is zero gets zeros instead of a division by
  // zero, and every_dof_has_inertia judges the result later.
  for (size_t p = 0; p < diagM.size(); p++)
    diagM[p] = diagonal[p % 3] != 0.0 ? diagM[p] / diagonal[p % 3] * mass[p % 3] : 0.0;
}

// The order matters: the mass diagonal is taken and scaled while the rows still cover all fn_free
// DOFs, so mass on supported nodes counts in the totals. The stiffness diagonal is read after the
// supports are gone, in the free numbering.
void assemble_diagonals(ExplicitState& s, DiagonalData& out) {
  std::printf("Set [K],[M]\n");
  CompressedRows rows;
  int entries = count_KM_entries(rows.row_len, rows.row_start, s.npe);
  rows.cols.assign(entries, 0);
  make_KM_index(rows.row_len, rows.row_start, rows.cols, s.npe);
  std::printf("[K],[M] element num=%d\n", entries);
  std::vector<double> K(entries, 0.0), M(entries, 0.0);
  calculate_KM_sparse(rows.row_len.data(), rows.row_start.data(), rows.cols.data(), K.data(),
                      M.data(), s.Dmat, s.npe);
  find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols, fn_free);
  // A mass moves along three axes and so appears three times in the sum; a third of it is the mass
  // itself.
  const double Mc = std::accumulate(M.begin(), M.end(), 0.0) / 3.0;
  std::printf("Mass total=%e[kg]\n", Mc);
  out.diagM.assign(fn_free, 0.0);
  for (int p = 0; p < fn_free; p++) out.diagM[p] = M[rows.diag_pos[p]];
  const double Md = std::accumulate(out.diagM.begin(), out.diagM.end(), 0.0) / 3.0;
  std::printf("Diag Mass total=%e[kg]\n", Md);
  scale_to_translation_masses(out.diagM, translation_masses(rows, M, fn_free));
  std::printf("Modified Diag Mass total=%e[kg]\n",
              std::accumulate(out.diagM.begin(), out.diagM.end(), 0.0) / 3.0);
  if (bc_num > 0) {
    std::printf(" Eliminate fix index\n");
    eliminate_fix_index(entries, rows.row_len, rows.row_start, rows.cols, K, M, s.dof_map);
    // Eliminating the supports shifts rows and columns, so the diagonal positions found above no
    // longer hold. Without supports they are used as they are.
    find_diag_index(rows.diag_pos, rows.row_len, rows.row_start, rows.cols, fn);
    std::printf(" Eliminate fix index Complete\n");
  }
  out.diagK.assign(fn, 0.0);
  for (int i = 0; i < fn; i++) out.diagK[i] = K[rows.diag_pos[i]];
  out.vk = std::accumulate(K.begin(), K.begin() + entries, 0.0);
}

// m, k, c of the free DOFs and their mass check.
void set_free_dof_data(ExplicitState& s, const DiagonalData& diag) {
  s.m.assign(fn, 0.0);
  s.k.assign(fn, 0.0);
  s.c.assign(fn, 0.0);
  for (int i = 0; i < fn; i++) {
    s.k[i] = diag.diagK[i];
    // The two diagonals use different numberings: diagK is indexed by free DOF, diagM by full DOF
    // through free_list.
    s.m[i] = diag.diagM[s.free_list[i]];
    std::printf("diagM[%d]:%.3e\r", i, s.m[i]);
    // 2 sqrt(m k) is the critical damping of the DOF taken as a single spring and mass, and C_alfa
    // is the fraction of it. With m = 4, k = 9 and C_alfa = 0.05 this gives c = 0.6.
    s.c[i] = 2.0 * std::sqrt(s.m[i] * s.k[i]) * C_alfa;
  }
  std::printf("\n");
  std::printf("Mass check\n");
  double mxyz[3] = {};
  for (int i = 0; i < fn; i++) mxyz[i % 3] += s.m[i];
  std::printf("  mx = %.3e, my = %.3e, mz = %.3e\n", mxyz[0], mxyz[1], mxyz[2]);
  // Supported DOFs keep the zeros assigned here, since the loop below writes just the free ones.
  s.m_full.assign(fn_free, 0.0);
  s.k_full.assign(fn_free, 0.0);
  for (int i = 0; i < fn; i++) {
    s.m_full[s.free_list[i]] = s.m[i];
    s.k_full[s.free_list[i]] = s.k[i];
  }
  std::printf("vk=%e\n", diag.vk);
  std::printf("K,M sparse complete\n");
}

// The velocity update divides by m/dt + c/2: a DOF without mass and damping cannot be stepped.
bool every_dof_has_inertia(const ExplicitState& s) {
  // Loops over the size of s.m rather than fn because it runs after rigid_numbering, on the run
  // DOFs. The negated comparison refuses NaN too.
  for (size_t i = 0; i < s.m.size(); i++)
    if (!(s.m[i] / d_time + s.c[i] / 2 > 0.0)) {
      // Messages name nodes from 1: full DOF 7 is node 7 / 3 + 1 = 3, direction 7 % 3 = 1, which
      // is y.
      const int dof = s.run.full_of[i];
      report_error(
          "Error: %s: DOF %zu (node %d, direction %c) has lumped mass %e and damping %e; "
          "the velocity update would divide by zero. Give every material a density\n",
          model_file_name, i, dof / 3 + 1, "xyz"[dof % 3], s.m[i], s.c[i]);
      return false;
    }
  return true;
}

// Central differences are stable only for d_time below 2 / omega_max, and omega_max^2 is at least
// k_i / m_i of every DOF: above min 2 sqrt(m_i / k_i) the run is certain to blow up. The advice
// is the safe step below the stable one.
void warn_unstable_step(const ExplicitState& s, double stable_step) {
  // Stays infinite when no DOF has both mass and stiffness; then no warning is given and worst is
  // not used. Example: m = 1 and k = 4e6 give a limit of 2 sqrt(2.5e-7) = 1e-3.
  double limit = INFINITY;
  size_t worst = 0;
  for (size_t i = 0; i < s.m.size(); i++)
    if (s.k[i] > 0.0 && s.m[i] > 0.0 && 2.0 * std::sqrt(s.m[i] / s.k[i]) < limit) {
      limit = 2.0 * std::sqrt(s.m[i] / s.k[i]);
      worst = i;
    }
  if (d_time > limit)
    report_warning(
        "Warning: d_time=%.3e exceeds the stable step %.3e of DOF %zu (node %d): the "
        "central differences will blow up; take d_time below about %.3e\n",
        d_time, limit, worst, s.run.full_of[worst] / 3 + 1, safe_time_step(stable_step));
}

// 2 / omega_max of the elements on the free DOFs, with the wall and contact springs.
double stable_time_step(const ExplicitState& s, const DiagonalData& diag) {
  // Works on the free DOFs in full numbering with diag.diagM, not on s.m, so the rigid elements'
  // numbering does not enter the estimate.
  const std::vector<int> dofs(s.free_list.begin(), s.free_list.begin() + s.free_count);
  std::vector<double> scratch(static_cast<size_t>(element_num) * 3 * s.npe);
  // Applies [K] element by element, through the one-point product when the run uses one-point
  // hexahedra, so the estimate belongs to the integration in use. It needs s.topo, s.mats and the
  // one-point state to be set up already.
  const StiffnessProduct K = [&](const double* x, double* y) {
    if (s.one_point)
      one_point_stiffness_product(s.topo, s.hexa8_one_point_state, node_xyz.data(), x, y,
                                  scratch.data());
    else
      element_stiffness_product(s.topo, s.mats, node_xyz.data(), x, y, scratch.data());
  };
  int steps = 0;
  const double elements = largest_eigenvalue(K, dofs, diag.diagM, 300, &steps);
  // The contact surface must have been built by now, as its nodes and spring stiffness enter the
  // bound. Without element contact an empty node list and zero stiffness are passed.
  const double springs =
      element_contact == 1
          ? penalty_eigenvalue_bound(dofs, diag.diagM, s.contact.node, s.contact.param.k)
          : penalty_eigenvalue_bound(dofs, diag.diagM, {}, 0.0);
  // The largest eigenvalue of a sum of symmetric matrices is at most the sum of their largest
  // ones, so adding the two errs towards a smaller step. Example: 3e12 from the elements and 1e12
  // from the springs give omega = 2e6 and a step of 1e-6, against about 1.15e-6 for the elements
  // alone.
  const double omega = std::sqrt(elements + springs);
  const double step = 2.0 / omega;
  std::printf("Stable time step: %.3e[s] = 2/omega_max, omega_max=%.3e[rad/s] (%d Lanczos steps)\n",
              step, omega, steps);
  if (springs > 0.0)
    std::printf("  the elements alone: %.3e[s]; the wall and contact springs lower it\n",
                2.0 / std::sqrt(elements));
  return step;
}

// A step above the stable one blows up: refused, unless the analysis information says go on.
bool step_is_stable(double stable_step) {
  // A step equal to the stable one is accepted.
  if (!(d_time > stable_step)) return true;
  if (unstable_step_go_on == 1) {
    report_warning(
        "Warning: %s: d_time=%.3e is above the stable time step %.3e; the run goes on "
        "(Unstable_step go_on) and will blow up; a safe d_time is %.1e\n",
        model_file_name, d_time, stable_step, safe_time_step(stable_step));
    return true;
  }
  report_error(
      "Error: %s: d_time=%.3e is above the stable time step %.3e of the mesh: the central "
      "differences blow up above 2/omega_max; take d_time=%.1e or less, or write "
      "\"Unstable_step go_on\" in the analysis information file to run anyway\n",
      model_file_name, d_time, stable_step, safe_time_step(stable_step));
  return false;
}

// Both counts include time zero: end_time = 1e-3, d_time = 1e-5 and output_frequency = 20 give 100
// steps, so time_num = 101 and out_time_num = 6.
void set_time_counts(ExplicitState& s) {
  s.time_num = 1 + static_cast<int>(1.0000001 * end_time / d_time);
  s.out_time_num = static_cast<int>(1.0000001 * end_time / (d_time * output_frequency)) + 1;
  std::printf("time_num = %d\n", s.time_num);
  std::printf("out_time_num = %d\n", s.out_time_num);
  s.time_table.resize(s.time_num);
  for (int i = 0; i < s.time_num; i++) s.time_table[i] = i * d_time;
  // allocate_state sizes the frame arrays from mode_num, so this function has to run before it.
  mode_num = s.out_time_num;
  // Replaces the requested end by the last time really reached: end_time = 1 with d_time = 0.3
  // gives 3 steps and becomes 0.9. Both counts must be computed from the old value first.
  end_time = (s.time_num - 1) * d_time;
  time = 0.0;
}

// Sizes and zeroes the arrays of the time loop: nr entries for the run DOFs, nf for all DOFs. As
// it clears F_full and v, the external forces and initial velocities must be filled in afterwards.
void allocate_state(ExplicitState& s) {
  const size_t nr = s.m.size(), nf = fn_free;
  const size_t ips = static_cast<size_t>(element_num) * s.npt;
  for (auto* vec : {&s.F, &s.Q, &s.u, &s.v, &s.v_new, &s.du}) vec->assign(nr, 0.0);
  for (auto* vec : {&s.F_full, &s.v_full, &s.Q_full, &s.du_full, &s.wall_full, &s.contact_full})
    vec->assign(nf, 0.0);
  // Comes before the sizing of analysis_fields below, so that the reset cannot undo it.
  reset_analysis_state();
  s.increments.reset();
  // The one-point hexahedron keeps one point per element.
  for (StressFields* f : {&analysis_fields, &s.increments}) {
    f->gp_stress.assign(6 * ips, 0.0);
    f->gp_strain.assign(6 * ips, 0.0);
  }
  s.gp_mises_prev.assign(ips, 0.0);
  s.gp_plastic_strain.assign(ips, 0.0);
  // One value per node and stored frame, allocated just for plastic runs.
  if (s.mats.plastic == 1)
    node_plastic_strain.assign(static_cast<size_t>(point_num) * mode_num, 0.0);
  s.scratch.assign(static_cast<size_t>(element_num) * std::max(3 * s.npe, 9), 0.0);
  allocate_step_results();
  // From here on the numbers serve the printed memory estimate; no allocation depends on them.
  const double hourglass = s.one_point ? (kHourglassPacked + 35.0) * element_num : 0.0;
  const double doubles = 4.0 * nr + nf + 6.0 * point_num + 19.0 * ips + hourglass +
                         static_cast<double>(element_num) * s.npe + 12.0 * point_num +
                         6.0 * mode_num * nf;
  std::printf("Memory Size = %8.3f[Mbyte]\n", doubles * 8 / 1000000);
}

// Velocities are set in the run numbering, spread to all DOFs through full_of, and then completed
// for the nodes of rigid elements. That last step comes after the spreading so that its values are
// not overwritten.
void set_initial_velocities(ExplicitState& s) {
  resolve_velocity_records(initial_velocity, initial_velocity_num, s.run, s.rigid, s.initial_nodes);
  for (int i = 0; i < initial_velocity_num; i++)
    std::printf(" INITIAL_VELOCITY[%d]: %d, %d\n", i, s.initial_nodes.start[i],
                s.initial_nodes.count[i]);
  apply_velocity_records(initial_velocity, initial_velocity_num, node_xyz.data(), s.v.data(), s.run,
                         s.rigid, s.initial_nodes);
  // Counts the triples whose third velocity is exactly zero, for the printout alone.
  int still = 0;
  for (size_t j = 0; 3 * j + 2 < s.v.size(); j++)
    if (s.v[3 * j + 2] == 0.0) still++;
  std::printf("  c_ = %d\n", still);
  std::printf("\n");
  for (size_t i = 0; i < s.v.size(); i++) s.v_full[s.run.full_of[i]] = s.v[i];
  set_rigid_node_velocities(s);
  std::printf("rigid_index at fn_rigid:\n");
  for (size_t r = 0; r < s.rigid.size(); r++) {
    std::printf("%zu/%d", r, rigid_element_num);
    for (int d : s.rigid[r].master) std::printf("  %d", d);
    std::printf("\n");
  }
  std::printf("INITIAL_VELOCITY set\n");
  // The prescribed velocities are just resolved to their nodes here; set-up does not apply them.
  resolve_velocity_records(velocity_input, velocity_input_num, s.run, s.rigid, s.input_nodes);
  for (int i = 0; i < velocity_input_num; i++)
    std::printf(" VELOCITY_INPUT[%d]: %d, %d\n", i, s.input_nodes.start[i], s.input_nodes.count[i]);
}

// The checks are chained, so the first one that fails ends the test and the later ones do not run.
bool analysis_info_usable() {
  if (analysis_info_refused == 1) {
    report_error(
        "Error: %s: its analysis information file holds a text its field cannot hold (see the "
        "model load); the explicit analysis is not started\n",
        model_file_name);
    return false;
  }
  return time_settings_usable() && check_rigid_walls() &&
         check_velocity_records("INITIAL_VELOCITY", initial_velocity, initial_velocity_num) &&
         check_velocity_records("VELOCITY_INPUT", velocity_input, velocity_input_num);
}

}  // namespace

// Fills explicit_state from the loaded model. The steps build on each other: checks, node order,
// DOF numbering, materials, diagonals, rigid elements, stable step, then arrays and initial
// values.
bool explicit_setup() {
  assert_store_owner();
  ExplicitState& s = explicit_state;
  // Frees whatever an earlier run still held, its log folder lock included. The start time is set
  // after this, or it would be wiped.
  s = ExplicitState();
  s.start = std::chrono::steady_clock::now();
  clear_run_results();
  std::printf("element_type=%d\n", code_number(element_type));
  // Tested before nodes_per_element and element_traits are asked about the type.
  if (code_number(element_type) < 0 || code_number(element_type) > 2) {
    report_error("Error: %s: element_type=%d is none of 0 (hexahedron), 1, 2 (tetrahedra)\n",
                 model_file_name, code_number(element_type));
    return false;
  }
  s.npe = nodes_per_element();
  s.one_point = element_type == ElementType::hexa8 && hexa8_one_point == 1;
  if (hexa8_one_point == 1 && element_type != ElementType::hexa8)
    report_warning(
        "Warning: %s: \"Hexahedron one_point\" applies to hexahedra; this model's tetrahedra "
        "(element_type=%d) keep their integration\n",
        model_file_name, code_number(element_type));
  s.npt = s.one_point ? 1 : element_traits(element_type).integration_points;
  std::printf("element_num=%d,point_num=%d,fn=%d\n", element_num, point_num, fn);
  if (!mesh_is_usable(s.npe) || !materials_and_elements_valid() || !records_reach_the_mesh(true) ||
      !analysis_info_usable())
    return false;
  if (p_ele_part_id.size() < static_cast<size_t>(element_num)) {
    report_error("Error: %s: the element-to-part table has %zu entries for %d elements\n",
                 model_file_name, p_ele_part_id.size(), element_num);
    return false;
  }
  // Has to precede everything that stores node numbers, such as the contact surface, the free DOF
  // list and the element topology.
  reorder_node_numbers(s.npe, "LMAX");
  if (element_contact == 1) {
    if (!build_contact_surface(s.contact)) return false;
    std::printf("Nnode_s=%d\n", s.contact.node_count());
    std::printf("Ntri_s=%zu\n", s.contact.tri.size() / 2);
  }
  max_element_band(&diag_num, s.npe);
  std::printf("diag_num=%d\n", diag_num);
  fem_node_n_dir();
  force_point();

  // From here on fn is the number of free DOFs instead of all of them. Each failure return below
  // therefore puts fn back to fn_free, and a new early return must do the same.
  number_free_dofs(s.free_list, s.dof_map);
  s.free_count = fn;
  make_Dmat(s.Dmat);
  make_element_topology(s.topo, s.npe, s.npt);
  s.elements_without_material = report_missing_materials(s.topo);
  set_plastic_materials(s.mats, s.Dmat);
  if (s.one_point && !set_up_one_point(s.hexa8_one_point_state, s.topo, s.mats)) {
    fn = fn_free;
    return false;
  }

  DiagonalData diag;
  assemble_diagonals(s, diag);
  // The run numbering starts out equal to the free numbering; rigid elements are dealt with
  // further down by rigid_numbering.
  s.run.full_of.assign(s.free_list.begin(), s.free_list.begin() + fn);
  s.run.run_of = s.dof_map;
  set_free_dof_data(s, diag);
  std::printf("Force Vector\n");
  s.F_free.assign(fn, 0.0);
  make_force_vector_time(s.F_free.data(), s.free_list.data());
  // The masses and stiffnesses are handed over as copies, so the free-DOF values stay intact as
  // input even if s.m and s.k are refilled meanwhile.
  if (rigid_element_num > 0 &&
      !rigid_numbering(s, std::vector<double>(s.m), std::vector<double>(s.k))) {
    fn = fn_free;
    return false;
  }

  if (!every_dof_has_inertia(s)) {
    fn = fn_free;
    return false;
  }
  s.stable_step = stable_time_step(s, diag);
  warn_unstable_step(s, s.stable_step);
  if (!step_is_stable(s.stable_step)) {
    fn = fn_free;
    return false;
  }
  set_time_counts(s);
  allocate_state(s);
  // Must follow allocate_state, which zeroes F_full. Supported DOFs keep a zero external force.
  for (int i = 0; i < s.free_count; i++) s.F_full[s.free_list[i]] = s.F_free[i];
  set_initial_velocities(s);
  // Takes the initial velocities as its starting point, so it must come after they are set.
  s.energy = start_energy_bound(s.m, s.v);
  start_history(s);
  // Set last, so a set-up that returned early is not taken for a run that can be stepped.
  s.active = true;
  return true;
}

}  // namespace quarzel
