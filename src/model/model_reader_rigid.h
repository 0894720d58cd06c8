// Links between the rigid tables: rigid combines and rigid forces name their rigid elements.
#pragma once

#include <string>

namespace quarzel {

// Index of the last rigid element of that name, -1 when there is none.
int rigid_element_index(const std::string& name);

// Points every rigid combine at the elements of its names in the current rigid element table
// (which `source` has just replaced) and takes its point from element A anew. A name the
// table no longer has is reported with `source` and gets the index -1.
void relink_rigid_combines(const std::string& source);

}  // namespace quarzel
