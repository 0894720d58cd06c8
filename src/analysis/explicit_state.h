// The state of one explicit dynamic analysis, from explicit_setup to explicit_finish. It lives
// between calls because the real-time view steps the run one output interval per repaint.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/contact_forces.h"
#include "analysis/explicit_energy_bound.h"
#include "analysis/explicit_history.h"
#include "analysis/hexa8_one_point_loop.h"
#include "analysis/plastic_update.h"
#include "analysis/velocity_records.h"
#include "fem/dmat.h"
#include "fem/rigid_nodes.h"
#include "model/safe_file.h"

namespace quarzel {

struct ExplicitState {
  bool active = false;  // set up and not finished yet
  int npe = 0, npt = 0;
  int time_num = 0, out_time_num = 0;
  double stable_step = 0.0;  // 2 / omega_max of the mesh, its walls and contact springs
  std::chrono::steady_clock::time_point start;

  std::vector<int> free_list, dof_map;  // supports (dof_map: full -> free, -1 fixed)
  int free_count = 0;                   // free DOFs (the first free_count of free_list)
  RunNumbering run;                     // the DOFs the time step integrates
  RigidNodes rigid_nodes;
  std::vector<RigidBodyState> rigid;

  // Per run DOF: lumped mass, diagonal stiffness, damping, external and internal force,
  // displacement, velocity of the last half step, new velocity, increment of the step.
  std::vector<double> m, k, c, F, Q, u, v, v_new, du;
  // Per full DOF (3 per node): the same mass and stiffness (0 off the run), the external force,
  // the node velocities, the internal force, the increment, and the wall and contact forces.
  std::vector<double> m_full, k_full, F_full, v_full, Q_full, du_full, wall_full, contact_full;
  std::vector<double> F_free;       // external force of the free DOFs
  std::vector<double> expand_work;  // free-DOF increments of the rigid expansion

  // The stress lives in analysis_fields and the coordinates in node_cur (analysis_state.h);
  // the run adds the increments of every step to them.
  StressFields increments;
  std::vector<double> gp_mises_prev;      // von Mises stress of every point at its last update
  std::vector<double> gp_plastic_strain;  // equivalent plastic strain of every point
  std::vector<double> scratch;            // per-element blocks of the element loops
  int elements_without_material = 0;
  bool forces_ready = false;  // scratch holds the internal force of the current state
  std::vector<double> time_table;
  EnergyBound energy;          // the kinetic energy against what the run was given
  std::vector<double> v_free;  // new velocities before prescribed ones replaced them
  // A run stopped on a state that is not finite or grows without bound: the frames stored
  // before the failing step (the initial one included) are its only sound results.
  bool failed = false;
  int frames_kept = 0;

  DmatTable Dmat = DmatTable(6, 6, 1, 0.0);
  ElementTopology topo;
  bool one_point = false;  // one-point hexahedra with hourglass control
  OnePointHexa hexa8_one_point_state;
  PlasticMaterials mats;
  VelocityNodes initial_nodes, input_nodes;
  ContactSurface contact;
  ContactWork contact_work;
  ExplicitHistory history;
  // The log folder of a real-time run, held from its set-up until the state is freed: a run
  // stepped by the view between repaints owns log/ as long as a batch run does.
  std::unique_ptr<FolderLock> log_lock;
};

extern ExplicitState explicit_state;

}  // namespace quarzel
