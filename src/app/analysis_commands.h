// The commands of the Model and Analysis menus as free functions: each sets its run-mode values
// in the model store, in order, and calls its driver. The window's slots and the batch command
// line both call these. Each returns false when the reader or the driver failed.
#pragma once

namespace quarzel {

bool update_model();           // load_model on model_file_name, then load_analysis_info
bool exec_static();            // ana_type 1
bool exec_eigen_subspace();    // ana_type 0, eigen_method 2
bool exec_eigen_lanczos();     // ana_type 0, eigen_method 3
bool exec_nonlinear_static();  // ana_type 2
bool exec_explicit();          // ana_type 3, realtime_mode 0, ti_current 1
bool exec_explicit_step();     // ana_type 3, realtime_mode 1, set-up, ti_current 1, i_anime 1

// Prints the counts of the loaded model (the batch "check": load and report only).
bool report_model();

}  // namespace quarzel
