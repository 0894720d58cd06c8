// The local mesh of the part being meshed: its nodes and elements in the part's own frame,
// before the part is rotated, moved to its origin and joined to the model. The primitive
// meshers and the STL / VOL readers fill it; the meshing loop places and joins it.
#pragma once

#include <vector>

namespace quarzel {

struct PartMesh {
  int Nnode1 = 0;                // local node count
  int Nelem1 = 0;                // local element count
  int npe = 8;                   // entries per element: 8 (hexahedra, STL facets), 4 or 10
  std::vector<double> node_xyz;  // 3 * Nnode1 local coordinates, local node n at 3 * (n - 1)
  std::vector<int> ele_node;     // npe * Nelem1 local node numbers, 1-based
};

// The buffer the meshing loop works on (read_stl and read_vol fill this one).
inline PartMesh part_mesh;

// Empties mesh and sets its entries per element.
inline void clear_part_mesh(PartMesh& mesh, int npe = 8) {
  mesh.Nnode1 = 0;
  mesh.Nelem1 = 0;
  mesh.npe = npe;
  mesh.node_xyz.clear();
  mesh.ele_node.clear();
}

// Appends a local node and returns its 1-based number.
inline int add_local_node(PartMesh& mesh, double x, double y, double z) {
  mesh.node_xyz.push_back(x);
  mesh.node_xyz.push_back(y);
  mesh.node_xyz.push_back(z);
  return ++mesh.Nnode1;
}

// Appends an element of mesh.npe local node numbers (1-based).
inline void add_local_element(PartMesh& mesh, const int* nodes) {
  mesh.ele_node.insert(mesh.ele_node.end(), nodes, nodes + mesh.npe);
  ++mesh.Nelem1;
}

}  // namespace quarzel
