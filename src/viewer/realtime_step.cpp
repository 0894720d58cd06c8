/*
 * Advances a real-time explicit run by one output frame per call, working on the global
 * model_store. The frame number ti_current sets the range of steps passed to explicit_steps, and
 * the run ends through explicit_finish.
 */
#include "viewer/realtime_step.h"

#include <algorithm>
#include <cstdio>

#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

bool step_realtime_frame() {
  ModelStore& s = model_store;
  if (s.realtime_mode != 1) return false;
  const int k = s.ti_current;
  // With output_frequency 10, frame 3 passes 21 and 31, and frame 4 goes on from 31.
  const int first = (k - 1) * s.output_frequency + 1;
  const int end = std::min(k * s.output_frequency + 1, explicit_state.time_num);
  int stop = 0;
  explicit_steps(first, end, &stop);
  // Keeps explicit_finish from running twice when the stop falls on the last frame.
  bool finished = false;
  if (stop == 1) {
    s.realtime_mode = 0;
    explicit_finish();
    finished = true;
    report_error(
        "Error: %s: the real-time explicit run stopped at time %e: a displacement increment "
        "is not a finite number (see the Ele= lines above)\n",
        s.model_file_name, s.time);
  }
  s.i_anime += 1;
  s.ti_current += 1;
  std::printf(" ti_current = %d\n", s.ti_current);
  // At or past the last frame: a run of a single frame starts there, and must still end.
  if (s.ti_current >= s.mode_num && !finished) {
    s.realtime_mode = 0;
    explicit_finish();
  }
  return true;
}

bool realtime_run_going_on() {
  return model_store.realtime_mode == 1;
}

}  // namespace quarzel
