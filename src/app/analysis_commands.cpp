#include "app/analysis_commands.h"

#include "analysis/explicit_run.h"
#include "analysis/nonlinear_static.h"
#include "analysis/static_eigen.h"
#include "model/analysis_info.h"
#include "model/model_reader.h"
#include "model/model_store.h"

namespace quarzel {

bool update_model() {
  if (!load_model()) return false;
  load_analysis_info();
  return true;
}

bool exec_static() {
  ana_type = 1;
  return run_static_eigen();
}

bool exec_eigen_subspace() {
  ana_type = 0;
  eigen_method = 2;
  return run_static_eigen();
}

bool exec_eigen_lanczos() {
  ana_type = 0;
  eigen_method = 3;
  return run_static_eigen();
}

bool exec_nonlinear_static() {
  ana_type = 2;
  return nonlinear_static();
}

bool exec_explicit() {
  ana_type = 3;
  realtime_mode = 0;
  ti_current = 1;
  return explicit_run();
}

bool exec_explicit_step() {
  ana_type = 3;
  realtime_mode = 1;
  ti_current = 1;
  i_anime = 1;
  return explicit_run();
}

}  // namespace quarzel
