// The frame set-up before drawing: which result set is shown, the oscillation phase of an
// eigen mode and the display displacement added to every deformed vertex.
#pragma once

#include <vector>

#include "model/model_store.h"

namespace quarzel {

struct FrameSetup {
  int phase = 0;  // position 0..19 in the oscillation cycle
  float phase_table[20] = {};
  double scale = 0.0;        // eigen: 0.2·max_length·mode_scale / ‖v‖; otherwise mode_scale
  double anim_factor = 1.0;  // phase_table[phase]
  std::vector<double> disp;  // 3 per node
  double time = 0.0;         // the time of the frame shown, where the moving walls are drawn
};

extern FrameSetup frame_setup;

// One animation tick: a playback steps to its next frame, the oscillation to its next phase.
void advance_frame(ModelStore& m, FrameSetup& fs);

// Clamps the store's i_anime and fills fs for the frame shown, after one tick when `advance`
// is set.
void set_up_frame(ModelStore& m, FrameSetup& fs, bool advance = true);

// Spin-box value → i_anime, clamped to 1 .. mode_num.
int clamp_anime_frame(const ModelStore& m, int value);

// Result menu "Start Animation": i_anime 1, playback on.
void start_animation_command(ModelStore& m);

}  // namespace quarzel
