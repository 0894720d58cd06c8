/*
 * Keeps the step histories of a nonlinear run in flat arrays, one block per step, and writes them
 * as text with one line per component or DOF and one column per step. The arrays are sized once
 * from the model's counts; each iteration then replaces the external force, and a step's block is
 * filled when its iterations end. Writing comes last and reads the same counts again.
 */
#include "analysis/nonlinear_history.h"

#include <algorithm>
#include <cstdio>

#include "model/model_store.h"
#include "model/report.h"
#include "model/safe_file.h"
#include "results/result_text.h"

namespace quarzel {

namespace {

bool report_write(bool ok, const std::string& path) {
  if (!ok) report_error("Error: %s could not be written\n", path.c_str());
  return ok;
}

}  // namespace

void NonlinearHistory::allocate(int step_count, int points_per_element) {
  steps = std::max(step_count, 0);
  points = points_per_element;
  // Six stress components a point: 10 elements of 8 points give a block of 480 doubles.
  gp_block = static_cast<std::size_t>(element_num) * points * 6;
  gp_stress_hist.assign(steps * gp_block, 0.0);
  gp_strain_hist.assign(steps * gp_block, 0.0);
  q_hist.assign(static_cast<std::size_t>(steps) * fn_free, 0.0);
  F_full.assign(fn_free, 0.0);
}

void NonlinearHistory::set_external_force(const std::vector<double>& F,
                                          const std::vector<int>& free_list) {
  // Cleared first so that fixed DOFs, which free_list does not name, read 0. fn must still be the
  // free count, before a rigid condensation changes it.
  std::fill(F_full.begin(), F_full.end(), 0.0);
  for (int i = 0; i < fn; i++) F_full[free_list[i]] = F[i];
}

void NonlinearHistory::store_step(int s, const StressFields& state,
                                  const std::vector<double>& Q_full) {
  // Copies the whole state, so its length must not exceed gp_block or it would run into the next
  // step's block. A step never stored keeps its zeros.
  std::copy(state.gp_stress.begin(), state.gp_stress.end(), gp_stress_hist.begin() + s * gp_block);
  std::copy(state.gp_strain.begin(), state.gp_strain.end(), gp_strain_hist.begin() + s * gp_block);
  std::copy(Q_full.begin(), Q_full.end(), q_hist.begin() + static_cast<std::size_t>(s) * fn_free);
}

bool NonlinearHistory::write_integ_stress(const std::string& path, FileGroup* group) const {
  return report_write(write_file_safely(
                          path, [&](std::FILE* fp) { write_integ_lines(fp); }, group),
                      path);
}

void NonlinearHistory::write_integ_lines(std::FILE* fp) const {
  std::string line;
  for (std::size_t j = 0; j < gp_block; j++) {
    line.clear();
    for (int s = 0; s < steps; s++) {
      line += '[';
      // The label holds element and component, both from 0, but not the point: with 8 points, j =
      // 100 gives [2][4], and so does j = 106.
      append_d(line, static_cast<int>(j / (points * 6)));
      line += "][";
      append_d(line, static_cast<int>(j % 6));
      line += "]:";
      append_e(line, gp_stress_hist[s * gp_block + j]);
      line += ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), fp);
  }
}

bool NonlinearHistory::write_q(const std::string& path, FileGroup* group) const {
  return report_write(write_file_safely(
                          path, [&](std::FILE* fp) { write_q_lines(fp); }, group),
                      path);
}

void NonlinearHistory::write_q_lines(std::FILE* fp) const {
  std::string line;
  // fn_free must be as it was in allocate, since it is also the stride between steps in q_hist.
  for (int p = 0; p < fn_free; p++) {
    line.clear();
    for (int s = 0; s < steps; s++) {
      append_e(line, q_hist[static_cast<std::size_t>(s) * fn_free + p]);
      line += ' ';
    }
    append_e(line, F_full[p]);
    line += " \n";
    std::fwrite(line.data(), 1, line.size(), fp);
  }
}

}  // namespace quarzel
