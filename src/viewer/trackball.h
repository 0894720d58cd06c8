// Quaternion trackball, pan and zoom of the 3D view: the camera arithmetic without GL.
#pragma once

namespace quarzel {

struct Quat {
  double w, x, y, z;
};

struct Trackball {
  int dragging = 0;
  int start[2] = {0, 0};
  double scale[2] = {1.0, 1.0};  // 1 / viewport width, for both directions
  Quat current = {1, 0, 0, 0};
  Quat pending = {1, 0, 0, 0};
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
};

// Hamilton product a ⊗ b.
Quat quat_mul(const Quat& a, const Quat& b);
// Rotation matrix of the unit quaternion q, column-major for glMultMatrixd.
void quat_to_matrix(const Quat& q, double m[16]);

void trackball_reset(Trackball& tb);
void trackball_set_viewport(Trackball& tb, int width, int height);
void trackball_start(Trackball& tb, int x, int y);
// While dragging: pending = d ⊗ current, d the rotation by 2πa about (v, u, 0)/a, where
// (u, v) is the drag in viewport units and a its length.
void trackball_motion(Trackball& tb, int x, int y);
// Last motion to (x, y), then the pending rotation becomes the current one.
void trackball_stop(Trackball& tb, int x, int y);

// Model units one pixel spans at the rotation centre, D·2·tan(15°)/h with D = max_len − shift_z
// its distance from the eye and h the viewport height in pixels.
double pixel_size_at_centre(double max_len, const double shift[3], int viewport_height);

// Panning: x += dx·s, y −= dy·s with s = pixel_size_at_centre, so that the model follows the
// cursor pixel for pixel.
void pan_view(double shift[3], int dx, int dy, double pixel_size);
// Right-drag zoom: z −= dy·L/600, dragging down moves the model away.
void zoom_view(double shift[3], int dy, double max_len);

}  // namespace quarzel
