// The support reactions of a run's result sets (a static result, every load step of a
// nonlinear run): the force at every held DOF, summed per boundary_condition record and in all,
// with the resultant of the applied loads beside them. Forces in N, moments in N m about the
// origin.
#pragma once

#include <string>
#include <vector>

namespace quarzel {

struct ForceResultant {
  double force[3] = {0.0, 0.0, 0.0};
  double moment[3] = {0.0, 0.0, 0.0};
  // this += f applied at x.
  void add(const double f[3], const double x[3]);
};

struct RecordReaction {
  std::string name;
  int nodes = 0;  // the held nodes this record is the first to hold
  ForceResultant sum;
};

struct SetReactions {
  std::vector<RecordReaction> records;  // one per boundary_condition record
  ForceResultant total;                 // of every held DOF
  ForceResultant loads;                 // of the applied loads
  std::vector<double> node_force;       // 3 per node: the reaction, 0 where nothing is held
};

}  // namespace quarzel
