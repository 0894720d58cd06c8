// The meshing loop: every meshed part is generated in its own frame, rotated by its Euler
// angles, moved to its origin and joined to the nodes of the parts before it.
#pragma once

#include <vector>

#include "model/model_store.h"
#include "model/part_mesh.h"

namespace quarzel {

enum class MeshOutcome {
  kMeshed,
  kOutOfMemory,  // the model arrays are left part-built
  kPartRefused,  // a part read from another program's or a CAD file cannot be used
};

// How the meshing went, and for each part joined by its coincident nodes (in part order) how
// many of its nodes it shares with the parts before it.
struct MeshedParts {
  MeshOutcome outcome = MeshOutcome::kMeshed;
  std::vector<int> matched_nodes;
};

// Rebuilds node_xyz, ele_node, p_ele_part_id, part_ele_end, point_num and element_num from
// `part`; element_type starts at 0 (a VOL part changes it, and so does the first part read from
// another program's or a CAD file). A message names the part when memory runs out, or when a
// part read from such a file cannot be used or its element type differs from the parts before
// it (a model holds one element type).
MeshedParts mesh_all_parts();

// True when every part that is not a placeholder (a surface or hole record) holds at least one
// element after mesh_all_parts; otherwise a message names each empty part and the model file.
bool every_part_meshed(const char* file_name);

// Places count points (3 coordinates each, in the part's frame) like the part: rotated by its
// Euler angles (degrees) and moved to its origin, printing the angles and the origin.
void place_part_points(const PartInfo& p, double* xyz, int count);

// Fills mesh with the local mesh of part p (primitive meshers, STL and VOL readers). False
// when the type has no mesher or the part cannot be meshed (mesh is then empty).
bool mesh_part_local(int part_index, PartMesh& mesh);

}  // namespace quarzel
