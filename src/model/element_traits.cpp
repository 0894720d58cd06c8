/*
 * Looks up an element type's constants by code number, which is the row index, so row order
 * matters.
 */
#include "model/element_traits.h"

namespace quarzel {

namespace {

const ElementTraits traits[] = {
    {"hexahedron8", 8, 6, 4, 8},
    {"tetrahedron4", 4, 4, 3, 1},
    {"tetrahedron10", 10, 4, 3, 4},
};

}  // namespace

const ElementTraits& element_traits(ElementType type) {
  const int code = code_number(type);
  return traits[code == 1 || code == 2 ? code : 0];
}

}  // namespace quarzel
