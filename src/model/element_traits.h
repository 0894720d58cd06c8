// What the code needs to know about each element type, in one table: nodes, faces and their
// corners, and the integration points of the updated-geometry kernels.
#pragma once

#include "model/model_codes.h"

namespace quarzel {

struct ElementTraits {
  const char* name;        // "hexahedron8", as the run summary names it
  int nodes;               // nodes per element
  int faces;               // element faces
  int face_corners;        // corner nodes of a face
  int integration_points;  // points of the updated-geometry kernels: 2 x 2 x 2, 1, 4
};

// The traits of an element type; a code outside the three reads as hexa8.
const ElementTraits& element_traits(ElementType type);

}  // namespace quarzel
