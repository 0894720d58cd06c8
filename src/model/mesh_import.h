// Parts imported from mesh files: ASCII STL surfaces and tetrahedral volume meshes.
#pragma once

namespace quarzel {

// Fill part part_index's local mesh from its file (the part's `parent`). False when the file
// cannot be opened or is malformed; the part then has no elements.
bool read_stl(int part_index);
bool read_vol(int part_index);

}  // namespace quarzel
