// What the code needs to know about each element type, in one table: nodes, faces and their
// corners, and the integration points of the updated-geometry kernels.
#pragma once

namespace quarzel {

struct ElementTraits {
  const char* name;        // "hexahedron8", as the run summary names it
  int nodes;               // nodes per element
  int faces;               // element faces
  int face_corners;        // corner nodes of a face
  int integration_points;  // points of the updated-geometry kernels: 2 x 2 x 2, 1, 4
};

// The traits of element type 0 (hexa8), 1 (tetra4) or 2 (tetra10); any other code reads as 0.
const ElementTraits& element_traits(int type);

}  // namespace quarzel
