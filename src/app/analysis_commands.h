// The commands of the Model and Analysis menus as free functions: each sets its run-mode values
// in the model store, in order, and calls its driver. The window's slots and the batch command
// line both call these. Each returns false when the reader or the driver failed.
#pragma once

#include <functional>

#include "model/analysis_progress.h"

namespace quarzel {

// load_model on model_file_name from the state of a fresh process, then load_analysis_info;
// false, with the previous model back, when the model cannot be read.
bool update_model();
// ana_type linear static; eigen with the subspace or the Lanczos method; nonlinear static;
// explicit with realtime_mode 0 and ti_current 1. The window passes a progress that follows the
// run and may stop it; the batch run passes none.
bool exec_static(const AnalysisProgress* progress);
bool exec_eigen_subspace(const AnalysisProgress* progress);
bool exec_eigen_lanczos(const AnalysisProgress* progress);
bool exec_nonlinear_static(const AnalysisProgress* progress);
bool exec_explicit(const AnalysisProgress* progress);
// ana_type 3, realtime_mode 1, set-up, ti_current 1, i_anime 1; holds the log-folder lock until
// the run finishes (refused, with nothing changed, while another analysis holds it).
bool exec_explicit_step();

// Prints the counts of the loaded model (the batch "check": load and report only).
bool report_model();

// run(); when memory runs out on the way, false after a message naming the model and the task
// ("static analysis"): the arrays of a task are sized from the model.
bool run_memory_guarded(const char* task, const std::function<bool()>& run);

}  // namespace quarzel
