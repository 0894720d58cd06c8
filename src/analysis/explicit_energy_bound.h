// The energy a sound explicit run can hold. Its kinetic energy never exceeds the initial one plus
// the work the loads, gravity, walls, contacts and prescribed velocities have done on it: the
// rest is strain energy or dissipated. An unstable time step breeds energy from nothing and
// grows it geometrically, so a kinetic energy far above that bound is a run that has blown up,
// long before its numbers overflow.
#pragma once

#include <vector>

namespace quarzel {

struct EnergyBound {
  double supplied = 0.0;    // initial kinetic energy + signed work of the external forces
  double throughput = 0.0;  // initial kinetic energy + the work's magnitude, DOF by DOF
  double kinetic = 0.0;     // of the last step
};

// 1/2 sum m_i v_i^2 over the integrated DOFs (a rotation master with its own inertia).
double kinetic_energy(const std::vector<double>& m, const std::vector<double>& v);

// The bound at the start: the kinetic energy of the initial velocities.
EnergyBound start_energy_bound(const std::vector<double>& m, const std::vector<double>& v);

// One step's work, added: sum F_i du_i of the external forces, and for every DOF whose velocity
// a prescribed value replaced (v_free, the velocity the forces gave it, differs from v) the
// reaction's work m_i (v_i - v_free_i) v_i. v_free empty: nothing prescribed.
void add_step_work(EnergyBound& e, const std::vector<double>& F, const std::vector<double>& du,
                   const std::vector<double>& m, const std::vector<double>& v,
                   const std::vector<double>& v_free);

// False when the kinetic energy of v is more than kEnergyGrowthLimit times the supplied energy
// (less than a millionth of the throughput counts as none, for the rounding of works that cancel).
// Half-step velocities of a stable run near its step limit hold up to about 1 / (1 - (w dt / 2)^2)
// times the true energy; the limit leaves room for that and for the supplies' rounding.
constexpr double kEnergyGrowthLimit = 1000.0;
bool energy_within_bound(EnergyBound& e, const std::vector<double>& m,
                         const std::vector<double>& v);

}  // namespace quarzel
