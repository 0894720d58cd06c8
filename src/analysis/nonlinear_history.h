// The per-step histories of a nonlinear static run that go to log/integ_stress.txt and
// log/Q.txt: the integration-point stress and strain and the internal force of every load step,
// and the external force of the last iteration.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "model/safe_file.h"

namespace quarzel {

struct NonlinearHistory {
  int steps = 0;
  std::size_t gp_block = 0;  // element_num * points * 6
  int points = 0;
  std::vector<double> gp_stress_hist, gp_strain_hist;  // steps blocks of gp_block
  std::vector<double> q_hist;                          // steps blocks of fn_free
  std::vector<double> F_full;                          // fn_free

  // Zeroed histories of `steps` steps for the loaded model (element_num, fn_free).
  void allocate(int steps, int points_per_element);
  // F_full = F (over the free DOFs free_list[0 .. fn-1]) scattered into full numbering.
  void set_external_force(const std::vector<double>& F, const std::vector<int>& free_list);
  // Block s of the histories from the state and the internal force (full numbering).
  void store_step(int s, const StressFields& state, const std::vector<double>& Q_full);
  // Line j (j < gp_block): "[%d][%d]:%e " with j / (points 6), j mod 6 and step s's stress, for
  // every step. False when the file cannot be written.
  // With a group the file is renamed into place with the group's others (safe_file.h).
  bool write_integ_stress(const std::string& path, FileGroup* group = nullptr) const;
  // Line p (p < fn_free): "%e " with the internal force of every step, then "%e " with F_full.
  bool write_q(const std::string& path, FileGroup* group = nullptr) const;

 private:
  void write_integ_lines(std::FILE* fp) const;
  void write_q_lines(std::FILE* fp) const;
};

}  // namespace quarzel
