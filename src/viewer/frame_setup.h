// The frame set-up before drawing: which result set is shown, the oscillation phase of an
// eigen mode and the display displacement added to every deformed vertex.
#pragma once

#include <vector>

namespace quarzel {

struct FrameSetup {
  int phase = 0;  // position 0..19 in the oscillation cycle
  float phase_table[20] = {};
  double scale = 0.0;        // eigen: 0.2·max_length·mode_scale / ‖v‖; otherwise mode_scale
  double anim_factor = 1.0;  // phase_table[phase]
  std::vector<double> disp;  // 3 per node
};

extern FrameSetup frame_setup;

// Clamps i_anime and fills fs.disp for the frame shown; with advance it first steps a playback
// to its next frame and the oscillation to its next phase (one animation tick).
void set_up_frame(FrameSetup& fs, bool advance = true);

// Spin-box value → i_anime, clamped to 1 .. mode_num.
int clamp_anime_frame(int value);

// Result menu "Start Animation": i_anime 1, playback on.
void start_animation_command();

}  // namespace quarzel
