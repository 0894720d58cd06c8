// The displacement history file log/disp_<model name>: the mesh, every load step's or output
// frame's displacement vector and nodal stresses and strains, the analysis type and the
// bounding box, for playing a nonlinear or explicit run back without repeating it.
#pragma once

#include <string>

#include "model/safe_file.h"

namespace quarzel {

// log/disp_<model file name after the last '/' and '\'> for the given model path.
std::string disp_file_path(const char* model_path);

// Writes the history file of model_file_name from the model store (fn = 3 point_num). False,
// with nothing under the file's name, when it cannot be written or the store's arrays are
// shorter than their counts. With a group the file is renamed into place with the group's
// others (safe_file.h).
bool write_disp_file();
bool write_disp_file_to_group(FileGroup& group);

// log/failed_disp_<model file name>: the sound steps of the last run that failed.
std::string failed_disp_file_path(const char* model_path);

// After a failed run whose first `kept` steps (load steps or frames, named by `steps`) are sound:
// mode_num becomes kept and they are written to failed_disp_file_path with a console line that
// says so; the history file of the last run that succeeded stays as it was. Nothing is written
// when kept is 0. False when the file cannot be written.
bool write_failed_run_history(int kept, const char* steps);

// Reads result_file_name (asking on the console when result_file_given is 0) onto the loaded
// model: the file must hold as many nodes and elements of the same type as the loaded model,
// else it is refused with a message naming the file and line. A refused or malformed file
// leaves the store unchanged; false then. For an explicit history (ana_type 3) end_time is
// rounded down to whole time steps of the current analysis information.
bool read_disp_file();

// Explicit timing of end_time, d_time and output_frequency: time_num = trunc(end / dt) + 1
// steps, out_time_num = floor(end / (dt * frequency)) + 1 frames, end = (time_num - 1) dt.
// False when dt or the frequency is not positive, or a count overflows an int.
struct ExplicitTiming {
  int time_num = 0;
  int out_time_num = 0;
  double end_time = 0.0;
};
bool explicit_timing(double end, double dt, int frequency, ExplicitTiming& t);

}  // namespace quarzel
