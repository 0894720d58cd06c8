// The check every driver makes before it sizes arrays from the model's counts.
#pragma once

namespace quarzel {

// True when element_num and point_num describe a mesh whose arrays hold them (npe nodes per
// element, node numbers 1..point_num, fn = 3 point_num); else a message and false.
bool mesh_is_usable(int npe);

// True when the reader left out no record (with loads: no load record either), every support
// record holds a node and, with loads, every force record reaches one; otherwise each record
// that does not is named.
bool records_reach_the_mesh(bool loads);

}  // namespace quarzel
