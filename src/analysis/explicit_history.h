// The history of an explicit run: the works of the forces integrated over the time steps, the
// energies of the state, and the wall and contact forces, as rows of a history table at a fixed
// step interval (at most about 2000 rows a run) and at every output frame.
#pragma once

#include <vector>

#include "analysis/wall_forces.h"
#include "model/history_table.h"

namespace quarzel {

struct ExplicitState;

// The works of a run in J, each force of step n taken over dt (v_{n-1/2} + v_{n+1/2}) / 2, the
// mean of the displacement increments before and after it (the trapezoidal rule on the step's
// forces and increments). With these, kinetic energy + internal work = kinetic0 + external +
// prescribed - damping holds to rounding, as the central differences step it.
struct ExplicitWork {
  double kinetic0 = 0.0;    // kinetic energy of the initial velocities
  double kinetic = 0.0;     // kinetic energy of the last step's velocities
  double external = 0.0;    // of the external force of the steps: loads, gravity, walls, contact
  double wall = 0.0;        // the walls' part of it (spring, damper and friction)
  double contact = 0.0;     // the element contact's part of it
  double internal = 0.0;    // of the internal forces
  double damping = 0.0;     // dissipated by the C_alfa damping
  double prescribed = 0.0;  // of the forces that hold the prescribed velocities
};

struct ExplicitHistory {
  bool on = true;    // off: no works and no rows (the reference of the cost measurement)
  int interval = 1;  // time steps between rows
  HistoryTable table;
  ExplicitWork work;  // summed over the steps so far
  ExplicitWork last;  // the last step's share of every sum (its kinetic energy's change)
  std::vector<double> point_volume;  // every integration point's volume on the undeformed mesh
  std::vector<double> compliance;    // 3 per material: the strain energy density's factors
  std::vector<double> row;           // the row of the step in hand
  bool row_due = false;
  std::vector<WallTotal> walls;  // of a step that gives a row: its walls' totals, from its forces
};

// Columns, interval, point volumes and compliances, and the row of time 0; after the set-up has
// allocated the state and set the initial velocities.
void start_history(ExplicitState& s);

// Step n before its forces: whether it gives a row (then its wall forces sum their totals into
// walls).
void history_before_forces(ExplicitState& s, int n);

// Step n with its forces, before the motion update: the wall and contact totals into its row,
// when it gives one, and the wall and contact power on the velocities before it.
void history_before_motion(ExplicitState& s);

// Inside the motion update, with the new velocities in s.v_new (and without the prescribed ones
// in s.v_free) and the old ones still in s.v: the step's works on the run's DOFs.
void add_history_work(ExplicitState& s);

// After the motion update: the wall and contact power on the new velocities.
void history_after_motion(ExplicitState& s);

// After the stress update: the energies of the state into the row, when the step gives one.
void history_after_update(ExplicitState& s);

// At the end of a run: the table into run_history and the walls' forces and the energies on the
// console.
void finish_history(ExplicitState& s);

}  // namespace quarzel
