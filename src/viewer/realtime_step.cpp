#include "viewer/realtime_step.h"

#include <algorithm>
#include <cstdio>

#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"

namespace quarzel {

bool step_realtime_frame() {
  if (realtime_mode != 1) return false;
  const int k = ti_current;
  const int first = (k - 1) * output_frequency + 1;
  const int end = std::min(k * output_frequency + 1, explicit_state.time_num);
  int stop = 0;
  explicit_steps(first, end, &stop);
  bool finished = false;
  if (stop == 1) {
    realtime_mode = 0;
    explicit_finish();
    finished = true;
    std::printf(
        "Error: %s: the real-time explicit run stopped at time %e: a displacement increment "
        "is not a finite number (see the Ele= lines above)\n",
        model_file_name, time);
  }
  i_anime += 1;
  ti_current += 1;
  std::printf(" ti_current = %d\n", ti_current);
  // At or past the last frame: a run of a single frame starts there, and must still end.
  if (ti_current >= mode_num && !finished) {
    realtime_mode = 0;
    explicit_finish();
  }
  return true;
}

}  // namespace quarzel
