/*
 * Steps an explicit run through time and stores its results; explicit_run chains set-up,
 * explicit_steps and explicit_finish, which share explicit_state. Each step builds external and
 * internal forces on the run DOFs, advances velocities and displacements, spreads them to the full
 * mesh, updates the stresses and checks that the result is still sound. The history calls sit
 * between these stages because they need the velocities from both before and after the motion. The
 * global fn switches between free and run DOF counts on the way and is set to fn_free when the run
 * ends.
 */
#include "analysis/explicit_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/explicit_rigid.h"
#include "analysis/explicit_state.h"
#include "analysis/node_plastic_strain.h"
#include "analysis/node_results.h"
#include "analysis/ordered_sums.h"
#include "analysis/wall_forces.h"
#include "fem/force_vector.h"
#include "fem/stress_recovery.h"
#include "fem/tet_geometry.h"
#include "model/explicit_tables.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/run_results.h"
#include "model/settings.h"
#include "results/disp_file.h"
#include "results/run_history_files.h"

namespace quarzel {

namespace {

// v[i] = 0 (w null) or v[i] += w[i] over a long array (the length of the shorter), in parallel.
void fill_or_add(std::vector<double>& v, const std::vector<double>* w) {
  double* out = v.data();
  const double* in = w ? w->data() : nullptr;
  // With w given, entries of v beyond its length keep their values.
  const size_t n = w ? std::min(v.size(), w->size()) : v.size();
  parallel_items(static_cast<long long>(n), kValueGrain,
                 [&](long long i) { out[i] = in ? out[i] + in[i] : 0.0; });
}

// full[index[i]] = part[i] for every i < count: the indices are distinct.
void scatter(const double* part, long long count, const int* index, double* full) {
  // A repeated index would let two threads write the same entry.
  parallel_items(count, kValueGrain, [&](long long i) { full[index[i]] = part[i]; });
}

bool is_rotation_master(const ExplicitState& s, int run_dof) {
  for (const RigidBodyState& r : s.rigid)
    if (run_dof == r.master[3]) return true;
  return false;
}

// Loads at the current time, gravity on the translational DOFs, walls and element contact.
void external_force(ExplicitState& s) {
  // The load vector is built in the free numbering, so fn holds the free count for this call and
  // returns to the run count right after.
  fn = s.free_count;
  make_force_vector_time(s.F_free.data(), s.free_list.data());
  fn = static_cast<int>(s.m.size());
  fill_or_add(s.F_full, nullptr);
  scatter(s.F_free.data(), s.free_count, s.free_list.data(), s.F_full.data());
  // This call overwrites s.F, so it has to come before gravity, rigid loads, walls and contact,
  // which all add to it.
  condense_forces(s, s.F_full, s.F, false);
  if (gravity_axis >= 0 && gravity_axis <= 2)
    for (size_t j = 0; 3 * j + gravity_axis < s.F.size(); j++)
      if (!is_rotation_master(s, 3 * j))
        s.F[3 * j + gravity_axis] += s.m[3 * j + gravity_axis] * gravity_sign * 9.81;
  if (rigid_element_num > 0) add_rigid_loads(s);
  if (rigid_wall_num > 0) {
    // The wall forces keep an array of their own because the history later multiplies wall_full by
    // the velocities to get the walls' work. Wall totals are requested only for a step that gives
    // a row.
    fill_or_add(s.wall_full, nullptr);
    wall_forces(s.wall_full.data(), node_cur.data(), s.v_full.data(), s.m_full.data(),
                s.k_full.data(), s.history.row_due ? &s.history.walls : nullptr);
    condense_forces(s, s.wall_full, s.F, true);
  }
  if (element_contact == 1) {
    fill_or_add(s.contact_full, nullptr);
    contact_forces(s.contact, node_cur.data(), s.v_full.data(), s.m_full.data(), s.k_full.data(),
                   s.contact_full.data(), s.contact_work);
    condense_forces(s, s.contact_full, s.F, true);
  }
  // F_full is rebuilt from the condensed forces: rigid masters now carry their body's resultants,
  // and the remaining rigid nodes stay zero.
  fill_or_add(s.F_full, nullptr);
  scatter(s.F.data(), static_cast<long long>(s.F.size()), s.run.full_of.data(), s.F_full.data());
}

void internal_force(ExplicitState& s) {
  fill_or_add(s.Q_full, nullptr);
  // After the first update_stress, hexahedra and 10-node tetrahedra have their element forces
  // waiting in scratch and only need gathering. The 4-node tetrahedron computes them here at each
  // step. one_point is tested before hexa8 so that the reduced element gets its own routine.
  if (s.forces_ready)
    gather_forces(s.topo, s.scratch.data(), s.Q_full.data());
  else if (s.one_point)
    cal_QF_hex8_one_point(s.topo, s.hexa8_one_point_state, node_cur.data(),
                          analysis_fields.gp_stress.data(), s.scratch.data(), s.Q_full.data());
  else if (element_type == ElementType::hexa8)
    cal_QF_hex8(s.topo, node_cur.data(), analysis_fields.gp_stress.data(), s.scratch.data(),
                s.Q_full.data());
  else if (element_type == ElementType::tetra4)
    cal_QF_tet4(s.topo, node_cur.data(), analysis_fields.gp_stress.data(), s.scratch.data(),
                s.Q_full.data());
  else if (element_type == ElementType::tetra10)
    cal_QF_tet10(s.topo, node_cur.data(), analysis_fields.gp_stress.data(), s.scratch.data(),
                 s.Q_full.data());
  condense_forces(s, s.Q_full, s.Q, false);
}

// v_new = ((F - Q) + (m/dt - c/2) v) / (m/dt + c/2), then the prescribed velocities; u += v_new dt.
void advance_motion(ExplicitState& s) {
  // Example of the update: dt = 0.5, m = 2, c = 2, v = 1 and F - Q = 7 give (7 + (4 - 1) * 1) / (4
  // + 1) = 2, and the displacement then grows by 2 * 0.5 = 1.
  const double dt = d_time;
  const int n = static_cast<int>(s.v.size());
  parallel_items(n, kValueGrain, [&](long long i) {
    s.v_new[i] =
        ((s.F[i] - s.Q[i]) + (s.m[i] / dt - s.c[i] / 2) * s.v[i]) / (s.m[i] / dt + s.c[i] / 2);
  });
  // Kept before the records overwrite v_new: the difference between the two gives the force that
  // holds the prescribed velocities.
  if (velocity_input_num > 0) s.v_free = s.v_new;
  apply_velocity_records(velocity_input, velocity_input_num, node_xyz.data(), s.v_new.data(), s.run,
                         s.rigid, s.input_nodes);
  // Has to run before the loop below, which replaces the old velocities in s.v that the mean
  // velocity needs.
  add_history_work(s);
  if (rigid_element_num > 0) print_master_velocities(s);
  fill_or_add(s.du_full, nullptr);
  // Each run DOF has a full DOF of its own.
  parallel_items(n, kValueGrain, [&](long long i) {
    const double u_new = s.u[i] + s.v_new[i] * dt;
    // Taken as a difference instead of v_new * dt, so du is the change that u really made after
    // rounding.
    s.du[i] = u_new - s.u[i];
    s.v[i] = s.v_new[i];
    s.u[i] = u_new;
    const int p = s.run.full_of[i];
    s.du_full[p] = s.du[i];
    s.v_full[p] = s.v[i];
  });
  // Replaces what the loop wrote at the rotation masters, where du and v are rotations, with true
  // nodal motion. It must precede the move of node_cur, on whose old positions the arms are
  // measured.
  if (rigid_element_num > 0) expand_rigid_motion(s);
  fill_or_add(node_cur, &s.du_full);
}

// Mass of the tetrahedral mesh on the current coordinates: a check that elements keep volume.
void print_tet_mass(const ExplicitState& s) {
  double mass = 0.0;
  // Only the first four nodes of an element are used, so a 10-node tetrahedron counts with the
  // straight-edged volume of its corners. Elements without a valid material add nothing.
  for (int e = 0; e < element_num; e++) {
    int corner[4];
    for (int i = 0; i < 4; i++) corner[i] = ele_node[static_cast<size_t>(e) * s.npe + i] - 1;
    double V;
    tet_volume(&V, corner, node_cur.data());
    const int m = s.topo.material_of[e];
    if (m >= 0 && m < s.mats.material_num) mass += material[m].p * V;
  }
  std::printf("Mass=%.3e\n", mass);
}

void update_stress(ExplicitState& s) {
  StressFields& inc = s.increments;
  // The element loops write every point of an element with a material: the point arrays need
  // zeros only where some element has none.
  if (s.elements_without_material > 0) {
    fill_or_add(inc.gp_stress, nullptr);
    fill_or_add(inc.gp_strain, nullptr);
  }
  // The one-point hexahedra form their nodal means only when a frame is stored.
  if (!s.one_point) {
    fill_or_add(inc.node_sig, nullptr);
    fill_or_add(inc.node_eps, nullptr);
  }
  const StressIncrements out{inc.gp_stress.data(), inc.gp_strain.data(), inc.node_sig.data(),
                             inc.node_eps.data()};
  // The element loops read the stress of the previous state through this pointer, so the
  // increments are added to the totals only after they have finished.
  const double* sigma = analysis_fields.gp_stress.data();
  if (s.one_point)
    update_stress_hex8_one_point(s.topo, s.mats, s.hexa8_one_point_state, s.du_full.data(),
                                 node_cur.data(), d_time, sigma, s.gp_mises_prev.data(),
                                 s.gp_plastic_strain.data(), out, s.scratch.data());
  else if (element_type == ElementType::hexa8)
    update_stress_hex8(s.topo, s.mats, s.du_full.data(), node_cur.data(), sigma,
                       s.gp_mises_prev.data(), s.gp_plastic_strain.data(), out, s.scratch.data());
  else if (element_type == ElementType::tetra4)
    update_stress_tet4(s.topo, s.mats, s.du_full.data(), node_cur.data(), sigma,
                       analysis_fields.node_sig.data(), s.scratch.data(), out);
  else if (element_type == ElementType::tetra10)
    update_stress_tet10(s.topo, s.mats, s.du_full.data(), node_cur.data(), sigma,
                        s.gp_mises_prev.data(), s.gp_plastic_strain.data(), out, s.scratch.data());
  fill_or_add(analysis_fields.gp_stress, &inc.gp_stress);
  fill_or_add(analysis_fields.gp_strain, &inc.gp_strain);
  if (!s.one_point) {
    fill_or_add(analysis_fields.node_sig, &inc.node_sig);
    fill_or_add(analysis_fields.node_eps, &inc.node_eps);
  }
  // Tells the next internal_force that scratch already holds the element forces; scratch must stay
  // untouched until then.
  s.forces_ready = element_type == ElementType::hexa8 || element_type == ElementType::tetra10;
}

// Frame k: the nodal stresses and strains (blocks 1-4), von Mises (block 0), the displacement and
// with plasticity the nodal plastic strain.
void store_frame(const ExplicitState& s, int k) {
  // A frame outside 0 to mode_num - 1 is dropped without a message.
  if (k < 0 || k >= mode_num) return;
  // update_stress leaves out the nodal means of one-point hexahedra, so they are formed here
  // before anything reads them.
  if (s.one_point) one_point_node_fields(s.topo, analysis_fields);
  store_step_stress(k, analysis_fields);
  // The array's size acts as the switch: with 100 nodes, frame 2 needs 300 entries and fills 200
  // to 299.
  if (node_plastic_strain.size() >= static_cast<size_t>(point_num) * (k + 1))
    nodal_plastic_strain(s.topo, s.gp_plastic_strain.data(),
                         &node_plastic_strain[static_cast<size_t>(point_num) * k]);
  // Each frame takes five blocks of fn_free values, so with fn_free = 300 frame 2 starts at 3000.
  // The von Mises value goes into the first of a node's three slots.
  double* mises = &node_stress[5 * static_cast<size_t>(fn_free) * k];
  for (int n = 0; n < point_num; n++)
    mises[3 * static_cast<size_t>(n)] =
        mises_stress(&analysis_fields.node_sig[6 * static_cast<size_t>(n)]);
  store_step_displacement(k);
}

// Names the first node of every element whose increment is not a finite number; true if any.
bool report_non_finite(const ExplicitState& s) {
  // One parallel count lets a sound step leave at once; the serial search over the elements runs
  // only after a failure.
  const auto non_finite = ordered_sums<1>(
      static_cast<long long>(s.du_full.size()),
      [&](long long i, auto& acc) { acc[0] += std::isfinite(s.du_full[i]) ? 0.0 : 1.0; });
  if (non_finite[0] == 0.0) return false;
  bool found = false;
  for (int e = 0; e < element_num; e++)
    for (int a = 0; a < s.npe; a++) {
      const int n = ele_node[static_cast<size_t>(e) * s.npe + a] - 1;
      const double* du = &s.du_full[3 * static_cast<size_t>(n)];
      if (std::isfinite(du[0]) && std::isfinite(du[1]) && std::isfinite(du[2])) continue;
      const int p = p_ele_part_id[e];
      const double* x = &node_xyz[3 * static_cast<size_t>(n)];
      std::printf("Ele=%d,%d; part=%d[%s], coord:%.3e, %.3e, %.3e\n", e, a, p,
                  p >= 0 && p < static_cast<int>(part.size()) ? part[p].name : "", x[0], x[1],
                  x[2]);
      std::printf("         :%.3e,%.3e,%.3e\n", du[0], du[1], du[2]);
      found = true;
      // One report per element is enough.
      break;
    }
  return found;
}

// A step whose increment is not finite, or whose kinetic energy has outgrown what the run was
// given, ends the run as a failure: the message, and the frames stored so far are kept.
bool step_is_sound(ExplicitState& s, int frame) {
  // Adds this step's work to running sums, so this check must be called exactly once a step, after
  // the motion update.
  add_step_work(s.energy, s.F, s.du, s.m, s.v, s.v_free);
  if (report_non_finite(s)) {
    report_error(
        "Error: %s: the explicit run stopped at time %e: a displacement increment is not "
        "a finite number (see the Ele= lines above)\n",
        model_file_name, time);
  } else if (!energy_within_bound(s.energy, s.m, s.v)) {
    report_error(
        "Error: %s: the explicit run stopped at time %e: its kinetic energy %.3e is more than "
        "%.0f times the energy its initial velocities, loads, walls, contacts and prescribed "
        "velocities have supplied (%.3e): the state grows without bound, as it does with a "
        "time step above the stable one\n",
        model_file_name, time, s.energy.kinetic, kEnergyGrowthLimit, s.energy.supplied);
  } else {
    return true;
  }
  s.failed = true;
  // frame is the index the next frame would take, which equals the number of frames stored, the
  // initial one included.
  s.frames_kept = frame;
  return false;
}

// The displacement history file and the run's history file, renamed into place together.
bool write_explicit_results() {
  FileGroup files;
  return commit_run_history_files(files);
}

}  // namespace

// *stop becomes 1 when a step fails and 2 when the user stops the run. It is not written
// otherwise, so the caller sets it to 0 first.
void explicit_steps(int first, int end, int* stop, const AnalysisProgress* progress) {
  assert_store_owner();
  ExplicitState& s = explicit_state;
  if (!s.active) return;
  make_Dmat(s.Dmat);
  int frame = ti_current;
  // Starting at 1 for step 1 puts frames at multiples of output_frequency: with 10, steps 10, 20
  // and so on, the same steps at which row_at gives a history row.
  int counter = 1;
  const int run_fn = static_cast<int>(s.m.size());
  for (int n = first; n < end; n++) {
    time = n * d_time;
    std::printf("########## Time: %.3e[s]  %d/%d##########\n", time, n, s.time_num);
    fn = run_fn;
    // Decides whether the step gives a row, which external_force needs to know before it asks for
    // the wall totals.
    history_before_forces(s, n);
    external_force(s);
    internal_force(s);
    // Takes half of the wall and contact work with the old velocities; history_after_motion adds
    // the other half with the new ones. Both need this step's forces, so the motion update has to
    // stay between them.
    history_before_motion(s);
    advance_motion(s);
    history_after_motion(s);
    if (element_type == ElementType::tetra4 || element_type == ElementType::tetra10)
      print_tet_mass(s);
    update_stress(s);
    if (!step_is_sound(s, frame)) {
      *stop = 1;
      return;
    }
    // Placed after the soundness check, so a failed step adds no row.
    history_after_update(s);
    const bool interval_done = counter == output_frequency;
    if (interval_done) {
      store_frame(s, frame);
      frame++;
      counter = 0;
    }
    counter++;
    // Progress is reported only at stored frames, so a stop request also takes effect only there,
    // with the frame already kept.
    if (interval_done && progress != nullptr) {
      char phase[48];
      std::snprintf(phase, sizeof phase, "time step %d of %d", n, s.time_num);
      report_progress(progress, phase, static_cast<double>(n) / s.time_num);
      report_history(progress, s.history.table);
      if (stop_here(progress)) {
        *stop = 2;
        return;
      }
    }
  }
}

bool explicit_finish() {
  assert_store_owner();
  ExplicitState& s = explicit_state;
  if (!s.active) return false;
  const double seconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.start)
          .count() /
      1000;
  std::printf("\n");
  std::printf("Explicit Analysis Time:  %lf[s]\n", seconds);
  // The last step need not have stored a frame, so the nodal fields are formed once more for the
  // final state.
  if (s.one_point) one_point_node_fields(s.topo, analysis_fields);
  fn = fn_free;
  finish_node_results(s.dof_map);
  // Moves the table into run_history, so it comes before the files are written.
  finish_history(s);
  const bool failed = s.failed;
  // Frame 0 is the initial state: a failed run keeps something only from frame 1 on.
  const bool written =
      failed ? write_failed_run_history(s.frames_kept > 1 ? s.frames_kept : 0, "frames")
             : write_explicit_results();
  // Releases the run's state. failed was copied out because the return value still needs it, and
  // frames_kept has been used by now.
  s = ExplicitState();
  return written && !failed;
}

bool explicit_run(const AnalysisProgress* progress) {
  report_progress(progress, "explicit set-up", 0.0);
  if (stop_here(progress) || !explicit_setup()) return false;
  int stop = 0;
  // Begins at step 1 because the set-up state is time 0.
  explicit_steps(1, explicit_state.time_num, &stop, progress);
  // A stopped run is dropped without writing its files. A failed one (stop = 1) still goes through
  // explicit_finish, which keeps its frames and returns false.
  if (stop == 2) {
    explicit_state = ExplicitState();
    fn = fn_free;
    return false;
  }
  return explicit_finish();
}

}  // namespace quarzel
