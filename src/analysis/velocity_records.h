// Initial and prescribed velocities (INITIAL_VELOCITY and VELOCITY_INPUT records) written into a
// velocity vector of the explicit run numbering.
#pragma once

#include <vector>

#include "model/explicit_tables.h"

namespace quarzel {

// Six master DOFs of a rigid element in the run numbering (translations x, y, z, then
// rotations about x, y, z), its range in the rigid node list, and its accumulated master
// displacements and latest master velocities.
struct RigidBodyState {
  int master[6] = {-1, -1, -1, -1, -1, -1};
  int start = 0, count = 0;
  double disp[6] = {};
  double vel[6] = {};
};

// The run numbering: full DOF of every run DOF, and run DOF of every full DOF (-1 if none).
struct RunNumbering {
  std::vector<int> full_of;
  std::vector<int> run_of;
};

// The nodes each "area" record acts on, as DOF triples of the run numbering.
struct VelocityNodes {
  std::vector<int> start, count, triples;
};

// False (with a message naming the record) for a record no velocity can be written for: an
// unknown target or direction, or a rotation given to an "area" box.
bool check_velocity_records(const char* section, const std::vector<VelocityCondition>& records,
                            int count);

// For every record its start and count in the list of collected triples; only "area" records
// collect (the triples whose node lies in the box, 1e-6 tolerance, that are no rigid masters).
void resolve_velocity_records(const std::vector<VelocityCondition>& records, int count,
                              const RunNumbering& run, const std::vector<RigidBodyState>& rigid,
                              VelocityNodes& out);

// v[...] = the value of each record's expression at the current `time`, in record order.
void apply_velocity_records(const std::vector<VelocityCondition>& records, int count,
                            const double* xyz, double* v, const RunNumbering& run,
                            const std::vector<RigidBodyState>& rigid, const VelocityNodes& nodes);

}  // namespace quarzel
