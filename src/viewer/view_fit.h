// Framing the view: the box of everything drawn, the standard view directions and the camera
// (trackball turn and view_shift) that fits the box in the view.
#pragma once

#include "model/model_store.h"
#include "viewer/trackball.h"

namespace quarzel {

enum class ViewDirection { front, back, left, right, top, bottom, iso };

// The turn that shows the model from `d`: front looks down −z (the start camera), right
// from +x, top from +y; iso stands z up and shows the model from above and to the right.
Quat view_direction_turn(ViewDirection d);

// Turns the trackball to `turn` and sets view_shift so that the corners of the node box and of
// the drawn items' boxes (the moving walls where they are at `time`) fill the view with a
// margin, centred in it: the nearest eye position from which all of them are inside.
void fit_view(const ModelStore& m, double time, const Quat& turn, double aspect);

// Wheel zoom about the view centre: each notch (positive = towards the model) takes 15% off
// the distance from the eye to the rotation centre.
void wheel_zoom(double shift[3], double notches, double max_len);

}  // namespace quarzel
