// Element faces and edges of the drawn mesh as index lists for glDrawElements. While the mesh
// is opaque only the faces that no other drawn element shares are kept: the interior ones
// are hidden by the depth test anyway.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model_store.h"

namespace quarzel {

struct MeshFaces {
  int corners = 4;              // 4: quadrilaterals (hexahedra), 3: triangles (tetrahedra)
  std::vector<unsigned> index;  // corners per face, 0-based node numbers
  std::vector<int> face_part;   // part of the element each face belongs to
  std::vector<int> part_first;  // faces of part p: part_first[p] .. part_first[p + 1] − 1
  std::vector<unsigned> edges;  // node pairs of the face outlines, each edge once
  int face_count() const { return static_cast<int>(face_part.size()); }
};

// True when element e is drawn: its part exists and is visible.
bool element_visible(const ModelStore& m, int e);

// Faces of every visible element (exterior_only: just those no other visible element shares),
// grouped by part in part order, and their distinct outline edges.
void build_mesh_faces(const ModelStore& m, bool exterior_only, MeshFaces& out);

// The face lists for the model now in the store, rebuilt only when the mesh, the element
// type or the visibility of the parts has changed.
const MeshFaces& cached_mesh_faces(const ModelStore& m, bool exterior_only);

}  // namespace quarzel
