// Abaqus / CalculiX input decks: the nodes and the solid elements of a mesh.
#pragma once

#include <string>
#include <vector>

#include "model/imported_mesh.h"

namespace quarzel {

// Reads the *NODE and *ELEMENT blocks of the deck at path (C3D4, C3D10 and C3D8, C3D8I,
// C3D8R; elements of lower dimension are counted and left out) and the *ELSET blocks. With an
// elset name the mesh holds that set's elements only, otherwise all the solid elements. Every
// other keyword adds its name (once) to skipped_keywords. False, with error set to
// "line n: problem" (or the problem alone where no line is to blame), when the file cannot be
// read, a line is malformed, a node or element number is missing or repeated, an element
// refers to a node the deck does not define, the elements are of several types (the counts
// named) or there are none.
bool read_inp_file(const char* path, const std::string& elset, ImportedMesh& mesh,
                   std::vector<std::string>& skipped_keywords, std::string& error);

}  // namespace quarzel
