/*
 * Turns mouse positions into the view's rotation, and pan and zoom drags into its shift. A drag
 * starts with trackball_start; each motion then derives pending and the matrix from the unchanged
 * current rotation, and trackball_stop makes pending the new current.
 */
#include "viewer/trackball.h"

#include <algorithm>
#include <cmath>

namespace quarzel {

Quat quat_mul(const Quat& a, const Quat& b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

void quat_to_matrix(const Quat& q, double m[16]) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  m[0] = 1 - 2 * y * y - 2 * z * z;
  m[1] = 2 * x * y + 2 * w * z;
  m[2] = 2 * x * z - 2 * w * y;
  m[3] = 0;
  m[4] = 2 * x * y - 2 * w * z;
  m[5] = 1 - 2 * z * z - 2 * x * x;
  m[6] = 2 * y * z + 2 * w * x;
  m[7] = 0;
  m[8] = 2 * x * z + 2 * w * y;
  m[9] = 2 * y * z - 2 * w * x;
  m[10] = 1 - 2 * x * x - 2 * y * y;
  m[11] = 0;
  m[12] = 0;
  m[13] = 0;
  m[14] = 0;
  m[15] = 1;
}

void trackball_reset(Trackball& tb) {
  tb.dragging = 0;
  tb.current = {1, 0, 0, 0};
  tb.pending = tb.current;
  quat_to_matrix(tb.pending, tb.matrix);
}

// One scale for both directions, so that a drag turns the model as fast across as up and
// down; a drag over the whole width is a full turn.
void trackball_set_viewport(Trackball& tb, int width, int) {
  // A width of zero or less counts as 1, which avoids a division by zero.
  tb.scale[0] = tb.scale[1] = 1.0 / (width > 0 ? width : 1);
}

void trackball_start(Trackball& tb, int x, int y) {
  tb.dragging = 1;
  tb.start[0] = x;
  tb.start[1] = y;
}

void trackball_motion(Trackball& tb, int x, int y) {
  if (!tb.dragging) return;
  // Measured from the start of the drag, not from the previous event, so rounding does not build
  // up over many small moves.
  const double u = (x - tb.start[0]) * tb.scale[0];
  const double v = (y - tb.start[1]) * tb.scale[1];
  const double a = std::sqrt(u * u + v * v);
  if (a == 0.0) return;
  // A quaternion holds half the rotation angle: a drag of half the width gives theta = π/2, a turn
  // of 180 degrees.
  const double theta = a * M_PI;
  const double s = std::sin(theta) / a;
  const Quat d = {std::cos(theta), v * s, u * s, 0.0};
  tb.pending = quat_mul(d, tb.current);
  quat_to_matrix(tb.pending, tb.matrix);
}

void trackball_stop(Trackball& tb, int x, int y) {
  trackball_motion(tb, x, y);
  tb.current = tb.pending;
  tb.dragging = 0;
}

double pixel_size_at_centre(double max_len, const double shift[3], int viewport_height) {
  // The lower limit keeps the pixel size positive once the zoom has passed the centre.
  const double distance = std::max(max_len - shift[2], max_len / 100.0);
  return 2.0 * distance * std::tan(15.0 * M_PI / 180.0) / std::max(viewport_height, 1);
}

void pan_view(double shift[3], int dx, int dy, double pixel_size) {
  shift[0] += dx * pixel_size;
  // Window y grows downwards and view y upwards, hence the minus sign.
  shift[1] -= dy * pixel_size;
}

void zoom_view(double shift[3], int dy, double max_len) {
  // A drag of 600 pixels moves the model by max_len.
  shift[2] -= dy * max_len / 600.0;
}

}  // namespace quarzel
