#include "app/analysis_commands.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "analysis/nonlinear_static.h"
#include "analysis/static_eigen.h"
#include "model/analysis_info.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/safe_file.h"
#include "model/startup_defaults.h"

namespace quarzel {

namespace {

// An analysis owns log/ from its first factor file to its result file: a second one in the
// same working folder would overwrite the factor files the first is reading.
bool run_with_log_lock(const std::function<bool()>& driver) {
  const FolderLock lock("log");
  return lock.held && driver();
}

}  // namespace

// Every load starts from the state of a fresh process, so that no record of the previous model
// is used with the next; a load that fails leaves the previous model as it was. A model without
// its .ana file is still a model, with the explicit settings of a process start.
bool update_model() {
  ModelStore before = model_store;
  set_load_start_state();
  if (!load_model()) {
    model_store = std::move(before);
    return false;
  }
  load_analysis_info();
  return true;
}

bool exec_static(const AnalysisProgress* progress) {
  ana_type = AnalysisType::linear_static;
  return run_with_log_lock([progress] { return run_static_eigen(progress); });
}

bool exec_eigen_subspace(const AnalysisProgress* progress) {
  ana_type = AnalysisType::eigen;
  eigen_method = EigenMethod::subspace;
  return run_with_log_lock([progress] { return run_static_eigen(progress); });
}

bool exec_eigen_lanczos(const AnalysisProgress* progress) {
  ana_type = AnalysisType::eigen;
  eigen_method = EigenMethod::lanczos;
  return run_with_log_lock([progress] { return run_static_eigen(progress); });
}

bool exec_nonlinear_static(const AnalysisProgress* progress) {
  ana_type = AnalysisType::nonlinear_static;
  return run_with_log_lock([progress] { return nonlinear_static(progress).ok; });
}

bool exec_explicit(const AnalysisProgress* progress) {
  ana_type = AnalysisType::explicit_dynamics;
  realtime_mode = 0;
  ti_current = 1;
  return run_with_log_lock([progress] { return explicit_run(progress); });
}

// The view steps the analysis while realtime_mode is 1, so a set-up that failed must not
// leave it set. The run's state keeps the log-folder lock until explicit_finish frees it.
bool exec_explicit_step() {
  auto lock = std::make_unique<FolderLock>("log");
  if (!lock->held) return false;
  ana_type = AnalysisType::explicit_dynamics;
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
              code_number(element_type), part_num);
  std::printf("  materials=%d parameters=%d bc=%d forces=%d rigid_elements=%d\n", material_num,
              param_num, bc_num, force_num, rigid_element_num);
  return true;
}

bool run_memory_guarded(const char* task, const std::function<bool()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    report_error("ERROR: %s: not enough memory for the %s; it is stopped\n", model_file_name, task);
    std::fflush(stdout);
    return false;
  }
}

}  // namespace quarzel
