// Meshes and CAD geometry read through the Gmsh library. The library (and its CAD kernel) is
// loaded on first use from a module of its own, so that a program that never imports such a
// file does not pay for loading it; every call is serialised, since the library keeps one
// process-wide state and is not thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarzel {

// What to read: a mesh file (.msh), or a CAD file (STEP, IGES, BREP) to be meshed.
struct GmshRequest {
  std::string path;
  bool mesh_cad = false;       // false: read the mesh the file holds
  std::string group;           // physical volume to take; empty: every volume
  double size = 0.0;           // CAD: target element size, in the file's length unit
  double min_size = 0.0;       // CAD: smallest element size (0: no limit)
  int order = 1;               // CAD: 1 straight elements, 2 quadratic ones on the geometry
  bool hexahedra = false;      // CAD: tetrahedra split into hexahedra
  long long max_elements = 0;  // CAD: refuse a meshing that would make more volume elements
  bool extent_only = false;    // CAD: only the bounding box and the volume, no mesh
};

// One type of the volume elements read, as the library numbers and names them.
struct GmshBlock {
  int type = 0;      // the library's element type number
  std::string name;  // e.g. "Tetrahedron 10"
  int nodes = 0;     // nodes per element
  std::vector<std::size_t> element_tag;
  std::vector<std::size_t> node_tag;  // nodes per element, in the library's local order
};

struct GmshMesh {
  std::vector<std::size_t> node_tag;
  std::vector<double> node_xyz;           // 3 per node
  std::vector<GmshBlock> volume;          // the volume elements of the chosen volumes, by type
  long long skipped_elements = 0;         // points, lines and surface elements of the file
  std::vector<std::string> group_names;   // the file's physical volumes
  double extent[6] = {0, 0, 0, 0, 0, 0};  // CAD: bounding box, min x, y, z, then max
  double solid_volume = 0.0;              // CAD: volume of the solids
  std::vector<std::string> warnings;      // the library's warnings, as it words them
  std::string error;                      // why the file could not be used; empty on success
};

// Reads or meshes the file of request into mesh. False, with mesh.error set, when the library
// cannot be loaded, the file cannot be read or meshed, the group is not in the file, or the
// meshing would exceed max_elements.
bool gmsh_read(const GmshRequest& request, GmshMesh& mesh);

// The module's entry point and the version of the interface it implements.
constexpr int kGmshModuleVersion = 1;
struct GmshModule {
  int version;
  bool (*read)(const GmshRequest&, GmshMesh&);
};
using GmshModuleEntry = const GmshModule* (*)();

}  // namespace quarzel
