#include "app/analysis_commands.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "analysis/nonlinear_static.h"
#include "analysis/static_eigen.h"
#include "model/analysis_info.h"
#include "model/explicit_tables.h"
#include "model/history_table.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/reaction_results.h"
#include "model/run_results.h"
#include "model/safe_file.h"

namespace quarzel {

namespace {

// The explicit tables of the previous model stay with a model that has no analysis-information
// file; its walls and velocities would be drawn and used with the new model unannounced.
void warn_kept_explicit_tables() {
  const struct {
    const char* section;
    int count;
  } tables[] = {{"RIGID_WALL", rigid_wall_num},
                {"INITIAL_VELOCITY", initial_velocity_num},
                {"VELOCITY_INPUT", velocity_input_num},
                {"ELEMENT_CONTACT", element_contact_num}};
  const std::string file = analysis_info_file_name(model_file_name);
  for (const auto& t : tables) {
    if (t.count <= 0) continue;
    std::printf(
        "WARNING: %s: %s: %d record%s kept from the previous model (the file cannot be "
        "read)\n",
        file.c_str(), t.section, t.count, t.count == 1 ? "" : "s");
  }
}

// An analysis owns log/ from its first factor file to its result file: a second one in the
// same working folder would overwrite the factor files the first is reading.
bool run_with_log_lock(const std::function<bool()>& driver) {
  const FolderLock lock("log");
  return lock.held && driver();
}

}  // namespace

// A model without its .ana file is still a model: the explicit settings keep their values.
bool update_model() {
  clear_run_results();
  if (!load_model()) return false;
  if (!load_analysis_info()) warn_kept_explicit_tables();
  return true;
}

bool exec_static(const AnalysisProgress* progress) {
  ana_type = 1;
  return run_with_log_lock([progress] { return run_static_eigen(progress); });
}

bool exec_eigen_subspace(const AnalysisProgress* progress) {
  ana_type = 0;
  eigen_method = 2;
  return run_with_log_lock([progress] { return run_static_eigen(progress); });
}

bool exec_eigen_lanczos(const AnalysisProgress* progress) {
  ana_type = 0;
  eigen_method = 3;
  return run_with_log_lock([progress] { return run_static_eigen(progress); });
}

bool exec_static() {
  return exec_static(nullptr);
}
bool exec_eigen_subspace() {
  return exec_eigen_subspace(nullptr);
}
bool exec_eigen_lanczos() {
  return exec_eigen_lanczos(nullptr);
}

bool exec_nonlinear_static(const AnalysisProgress* progress) {
  ana_type = 2;
  return run_with_log_lock([progress] { return nonlinear_static(progress); });
}

bool exec_explicit(const AnalysisProgress* progress) {
  ana_type = 3;
  realtime_mode = 0;
  ti_current = 1;
  return run_with_log_lock([progress] { return explicit_run(progress); });
}

bool exec_nonlinear_static() {
  return exec_nonlinear_static(nullptr);
}
bool exec_explicit() {
  return exec_explicit(nullptr);
}

// The view steps the analysis while realtime_mode is 1, so a set-up that failed must not
// leave it set. The run's state keeps the log-folder lock until explicit_finish frees it.
bool exec_explicit_step() {
  auto lock = std::make_unique<FolderLock>("log");
  if (!lock->held) return false;
  ana_type = 3;
  realtime_mode = 1;
  if (!explicit_setup()) {
    realtime_mode = 0;
    return false;
  }
  explicit_state.log_lock = std::move(lock);
  ti_current = 1;
  i_anime = 1;
  return true;
}

bool report_model() {
  std::printf("MODEL CHECK: %s\n", model_file_name);
  std::printf("  nodes=%d elements=%d element_type=%d parts=%d\n", point_num, element_num,
              element_type, part_num);
  std::printf("  materials=%d parameters=%d bc=%d forces=%d rigid_elements=%d\n", material_num,
              param_num, bc_num, force_num, rigid_element_num);
  return true;
}

}  // namespace quarzel
