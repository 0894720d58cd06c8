#include "app/analysis_commands.h"

#include <cstdio>

#include "analysis/explicit_run.h"
#include "analysis/nonlinear_static.h"
#include "analysis/static_eigen.h"
#include "model/analysis_info.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/safe_file.h"

namespace quarzel {

namespace {

// An analysis owns log/ from its first factor file to its result file: a second one in the
// same working folder would overwrite the factor files the first is reading.
bool run_with_log_lock(bool (*driver)()) {
  const FolderLock lock("log");
  return lock.held && driver();
}

}  // namespace

// A model without its .ana file is still a model: the explicit settings keep their values.
bool update_model() {
  if (!load_model()) return false;
  load_analysis_info();
  return true;
}

bool exec_static() {
  ana_type = 1;
  return run_with_log_lock(run_static_eigen);
}

bool exec_eigen_subspace() {
  ana_type = 0;
  eigen_method = 2;
  return run_with_log_lock(run_static_eigen);
}

bool exec_eigen_lanczos() {
  ana_type = 0;
  eigen_method = 3;
  return run_with_log_lock(run_static_eigen);
}

bool exec_nonlinear_static() {
  ana_type = 2;
  return run_with_log_lock(nonlinear_static);
}

bool exec_explicit() {
  ana_type = 3;
  realtime_mode = 0;
  ti_current = 1;
  return run_with_log_lock(explicit_run);
}

// The view steps the analysis while realtime_mode is 1, so a set-up that failed must not
// leave it set.
bool exec_explicit_step() {
  ana_type = 3;
  realtime_mode = 1;
  if (!explicit_setup()) {
    realtime_mode = 0;
    return false;
  }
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
