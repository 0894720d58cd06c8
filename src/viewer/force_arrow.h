// Where the arrow of an applied force is drawn: it points the way the load acts (the sign of
// its value along its axis) and sits on the outward side of the loaded surface, its head on
// the surface for a push and its tail on the surface for a pull.
#pragma once

#include "model/model_store.h"

namespace quarzel {

struct ForceArrow {
  double base[3];  // the loaded point (node force, displaced) or the drawn area's centre
  double tail[3];
  double head[3];
  int axis;
};

// False for a force without a valid axis.
bool force_arrow(const ModelStore& m, const ApplyForce& f, ForceArrow& arrow);

// The area of an area force as drawn (lo x, hi x, lo y, hi y, lo z, hi z): its part inside the
// node box widened by max_length/100, since an area is often written far larger than the
// face it selects; the area itself when it misses the box.
void drawn_force_area(const ModelStore& m, const ApplyForce& f, double area[6]);

}  // namespace quarzel
