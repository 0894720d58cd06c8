// The check every driver makes before it sizes arrays from the model's counts.
#pragma once

namespace quarzel {

// True when element_num and point_num describe a mesh whose arrays hold them (npe nodes per
// element, node numbers 1..point_num, fn = 3 point_num); else a message and false.
bool mesh_is_usable(int npe);

}  // namespace quarzel
