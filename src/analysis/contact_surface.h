// The contact surface of an explicit run: the outer surface nodes inside the element-contact
// regions and the surface triangles whose three vertices are all such nodes.
#pragma once

#include <vector>

namespace quarzel {

// Penalty stiffness k, damping ratio zeta, depth limit d_max and friction coefficient mu of
// every contact; scope 1 ("part") keeps a node off the triangles of its own part.
struct ContactParams {
  int scope = 0;
  double k = 0.0;
  double zeta = 0.0;
  double d_max = 0.0;
  double mu = 0.0;
};

struct ContactSurface {
  std::vector<int> node;       // contact nodes, 1-based, each once
  std::vector<int> node_part;  // part of each contact node
  std::vector<int> tri;        // contact triangles as (element, local face triangle) pairs
  std::vector<int> tri_part;   // part of each triangle: that of its third vertex
  std::vector<int> tri_node;   // the three vertices of each triangle, 0-based node numbers
  ContactParams param;
  int node_count() const { return static_cast<int>(node.size()); }
  int tri_count() const { return static_cast<int>(tri_part.size()); }
};

// Builds the surface from the mesh in the store and the ELEMENT_CONTACT records, printing its
// counts. Hexahedra: the nodes of the outside faces; 10-node tetrahedra: the surface elements
// of each volume-mesh (VOL) part's file, matched to the part's nodes, and the six nodes of each
// outside face of the parts read from Gmsh meshes, decks and CAD files; 4-node tetrahedra: none.
// A triangle is a contact triangle when it lies on an outside face and its three vertices are
// contact nodes. False, with a message, when a region has no known shape, the parameters are
// out of range (penalty and depth limit above 0, damping and friction 0 or more) or a
// volume-mesh surface point matches no node of its part.
bool build_contact_surface(ContactSurface& surface);

}  // namespace quarzel
