// The real-time explicit run as the view advances it: one output interval of time steps after
// every drawn frame, until the last frame or a stop. The run steps the working store.
#pragma once

namespace quarzel {

// With realtime_mode 1: runs the steps of frame ti_current, moves i_anime and ti_current on,
// and finishes the run (realtime_mode 0, explicit_finish) after a stop or at the last frame.
// Returns true when it stepped; false, doing nothing, when no real-time run is going on.
bool step_realtime_frame();

// True from the set-up of a real-time run until its end.
bool realtime_run_going_on();

}  // namespace quarzel
