#include "viewer/frame_setup.h"

#include <algorithm>
#include <cmath>

#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "viewer/view_state.h"

namespace quarzel {

FrameSetup frame_setup;

namespace {

// Offset of result vector k in mode_vec, or -1 when the store does not hold all of it.
long long result_offset(const ModelStore& m, long long k) {
  const long long len = 3LL * m.point_num;
  if (k < 0 || (k + 1) * len > static_cast<long long>(m.mode_vec.size())) return -1;
  return k * len;
}

void fill_phase_table(FrameSetup& fs, bool eigen) {
  for (int j = 0; j < 20; j++)
    fs.phase_table[j] = eigen ? static_cast<float>(std::cos(2.0 * M_PI * j / 20.0)) : 1.0f;
}

// The next frame of a playback; after the last one it stops there, or starts again at the
// first when it loops.
void step_playback(ModelStore& m) {
  if (m.animation_on == 1) {
    if (m.i_anime < m.mode_num) {
      m.i_anime += 1;
    } else if (playback_loop) {
      m.i_anime = 1;
    }
  }
  if (m.i_anime == m.mode_num && !playback_loop) m.animation_on = 0;
}

// Explicit frame k holds the state after k output intervals: the frame shown (the last one too,
// and one picked in the spin box) has its own time, so that moving walls are drawn where they
// were. A real-time run shows the analysis time, which is the newest frame's.
double shown_time(const ModelStore& m) {
  if (m.ana_type == AnalysisType::explicit_dynamics && m.realtime_mode == 0)
    return (m.i_anime - 1) * m.output_frequency * m.d_time;
  return m.time;
}

}  // namespace

void advance_frame(ModelStore& m, FrameSetup& fs) {
  if (m.i_anime > m.mode_num) m.i_anime = m.mode_num;
  if (m.i_anime < 1) m.i_anime = 1;
  if (m.ana_type == AnalysisType::nonlinear_static || m.ana_type == AnalysisType::explicit_dynamics)
    step_playback(m);
  fs.phase = (fs.phase + 1) % 20;
}

void set_up_frame(ModelStore& m, FrameSetup& fs, bool advance) {
  if (advance) advance_frame(m, fs);
  if (m.i_anime > m.mode_num) m.i_anime = m.mode_num;
  if (m.i_anime < 1) m.i_anime = 1;
  const long long len = 3LL * std::max(m.point_num, 0);
  long long offset = -1;
  if (m.ana_type == AnalysisType::eigen) {
    fill_phase_table(fs, true);
    const int k = m.i_anime - 1;
    offset = k < static_cast<int>(m.mode_order.size()) ? result_offset(m, m.mode_order[k]) : -1;
    double norm2 = 0.0;
    for (long long j = 0; offset >= 0 && j < len; j++)
      norm2 += m.mode_vec[offset + j] * m.mode_vec[offset + j];
    const double norm = std::sqrt(norm2);
    fs.scale = norm > 0.0 ? 0.2 * m.max_length * mode_scale / norm : 0.0;
  } else {
    fill_phase_table(fs, false);
    fs.scale = mode_scale;  // 1 is true scale
    if (m.ana_type == AnalysisType::linear_static) m.i_anime = 1;
    offset = result_offset(m, m.ana_type == AnalysisType::linear_static ? 0 : m.i_anime - 1);
  }
  fs.time = shown_time(m);
  fs.anim_factor = fs.phase_table[fs.phase];
  fs.disp.assign(len, 0.0);
  if (offset < 0 || !result_shown) return;
  const double factor =
      m.ana_type == AnalysisType::eigen ? fs.phase_table[fs.phase] * fs.scale : fs.scale;
  for (long long j = 0; j < len; j++) fs.disp[j] = factor * m.mode_vec[offset + j];
}

int clamp_anime_frame(const ModelStore& m, int value) {
  if (value < 1) return 1;
  if (value >= m.mode_num) return std::max(m.mode_num, 1);
  return value;
}

void start_animation_command(ModelStore& m) {
  m.i_anime = 1;
  m.animation_on = 1;
}

}  // namespace quarzel
