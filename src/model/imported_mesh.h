// Volume meshes read from other programs' files (Gmsh meshes, Abaqus/CalculiX input decks,
// meshed CAD files), brought to the model's element conventions and checked before use.
#pragma once

#include <string>
#include <vector>

#include "model/gmsh_mesh.h"
#include "model/model_codes.h"

namespace quarzel {

// A mesh of one element type: 4- or 10-node tetrahedra or 8-node hexahedra, nodes in the
// model's local order (model/model_store.h), numbered as in the file.
struct ImportedMesh {
  int npe = 0;                        // 4, 10 or 8
  std::vector<long long> node_id;     // the file's node numbers
  std::vector<double> node_xyz;       // 3 per node, as in the file
  std::vector<long long> element_id;  // the file's element numbers
  std::vector<int> element_node;      // npe per element: 0-based indices into node_id
  long long skipped_elements = 0;     // lower-dimensional elements left out
};

// The model's element_type of a mesh of npe nodes per element: hexahedra, or tetrahedra of 4
// and 10 nodes.
ElementType element_type_of_npe(int npe);

// "8-node hexahedra", "4-node tetrahedra" or "10-node tetrahedra".
const char* element_kind_name(int npe);

// Model local node k of a 10-node tetrahedron is the library's node kGmshTetra10Order[k]: the
// library numbers the edges (0,1), (1,2), (2,0), (3,0), (3,2), (3,1).
extern const int kGmshTetra10Order[10];

// The library's volume elements as an ImportedMesh. False, with error set, when they are of
// several types (the counts named), of a type the model has no element for, or none at all,
// or when an element refers to a node the file does not have.
bool mesh_from_gmsh(const GmshMesh& in, ImportedMesh& out, std::string& error);

// Drops the nodes no element uses and renumbers the elements' node indices to match.
void drop_unused_nodes(ImportedMesh& mesh);

// True when every coordinate is finite and every element has a positive Jacobian at each of its
// nodes; otherwise error names the first bad node or element and the number of bad elements.
bool mesh_is_usable(const ImportedMesh& mesh, std::string& error);

}  // namespace quarzel
