// The module that links the Gmsh library: reads a mesh file or meshes a CAD file and hands the
// volume elements, their nodes and the library's messages back to the model reader.
#include <gmsh.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/gmsh/gmsh_session.h"
#include "model/gmsh_mesh.h"

namespace quarzel {

namespace {

// Volume elements per unit volume of a tetrahedral mesh of size h, about 4.5 / h^3 for the
// library's Delaunay meshes (a regular tetrahedron of edge h fills h^3 / 8.5).
constexpr double kTetrahedraPerCube = 4.5;

using gmsh::vectorpair;

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// The volumes of the named physical group, or every volume when name is empty.
bool chosen_volumes(const std::string& name, GmshMesh& mesh, std::vector<int>& volumes) {
  vectorpair groups;
  gmsh::model::getPhysicalGroups(groups, 3);
  for (const auto& [dim, tag] : groups) {
    std::string group_name;
    gmsh::model::getPhysicalName(dim, tag, group_name);
    mesh.group_names.push_back(group_name.empty() ? std::to_string(tag) : group_name);
    if (!name.empty() &&
        (group_name == name || (group_name.empty() && name == std::to_string(tag))))
      gmsh::model::getEntitiesForPhysicalGroup(dim, tag, volumes);
  }
  if (name.empty()) {
    vectorpair entities;
    gmsh::model::getEntities(entities, 3);
    for (const auto& e : entities) volumes.push_back(e.second);
  } else if (volumes.empty()) {
    mesh.error = "the file has no physical volume \"" + name + "\"";
    mesh.error +=
        mesh.group_names.empty() ? " (it has none)" : " (it has " + joined(mesh.group_names) + ")";
    return false;
  }
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  return true;
}

GmshBlock& block_of_type(GmshMesh& mesh, int type) {
  for (GmshBlock& b : mesh.volume)
    if (b.type == type) return b;
  GmshBlock b;
  b.type = type;
  int dim = 0, order = 0, primary = 0;
  std::vector<double> local;
  gmsh::model::mesh::getElementProperties(type, b.name, dim, order, b.nodes, local, primary);
  mesh.volume.push_back(std::move(b));
  return mesh.volume.back();
}

void collect_elements(const std::vector<int>& volumes, GmshMesh& mesh) {
  for (int volume : volumes) {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, 3, volume);
    for (size_t k = 0; k < types.size(); ++k) {
      GmshBlock& b = block_of_type(mesh, types[k]);
      b.element_tag.insert(b.element_tag.end(), tags[k].begin(), tags[k].end());
      b.node_tag.insert(b.node_tag.end(), nodes[k].begin(), nodes[k].end());
    }
  }
  for (int dim = 0; dim < 3; ++dim) {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, dim);
    for (const auto& t : tags) mesh.skipped_elements += static_cast<long long>(t.size());
  }
  std::vector<double> parametric;
  gmsh::model::mesh::getNodes(mesh.node_tag, mesh.node_xyz, parametric, -1, -1, false, false);
}

// The library reads a repeated node number of a version 2 file as its first definition and
// says so only in a warning; the file is refused instead, as a deck with one is.
bool no_repeated_nodes(GmshMesh& mesh) {
  const std::string said = "Skipping duplicate node ";
  for (const std::string& w : mesh.warnings) {
    if (w.compare(0, said.size(), said) != 0) continue;
    mesh.error = "node " + w.substr(said.size()) + " is defined twice";
    return false;
  }
  return true;
}

// Mesh size options of one CAD meshing; every one is set, since the library keeps them
// between files.
void set_cad_mesh_options(const GmshRequest& r) {
  const double h = r.hexahedra ? 2.0 * r.size : r.size;  // a tetrahedron splits into 4 hexahedra
  gmsh::option::setNumber("Mesh.MeshSizeMax", h);
  gmsh::option::setNumber("Mesh.MeshSizeMin", r.min_size > 0.0 ? r.min_size : 0.0);
  gmsh::option::setNumber("Mesh.MeshSizeFactor", 1.0);
  gmsh::option::setNumber("Mesh.MeshSizeFromPoints", 0);
  gmsh::option::setNumber("Mesh.MeshSizeFromCurvature", 0);
  gmsh::option::setNumber("Mesh.MeshSizeExtendFromBoundary", 1);
  gmsh::option::setNumber("Mesh.ElementOrder", 1);
  gmsh::option::setNumber("Mesh.SecondOrderLinear", 0);
  gmsh::option::setNumber("Mesh.HighOrderOptimize", r.order == 2 ? 2 : 0);
  gmsh::option::setNumber("Mesh.SubdivisionAlgorithm", r.hexahedra ? 2 : 0);
  gmsh::option::setNumber("Mesh.RecombineAll", 0);
}

// Solids that touch or overlap are cut against each other, so that one part is one body: a
// face two solids have in common gets one set of nodes, and a region both hold is meshed once.
void join_solids() {
  vectorpair solids;
  gmsh::model::getEntities(solids, 3);
  if (solids.size() < 2) return;
  vectorpair pieces;
  std::vector<vectorpair> of_each;
  gmsh::model::occ::fragment({solids.front()}, vectorpair(solids.begin() + 1, solids.end()), pieces,
                             of_each);
  gmsh::model::occ::synchronize();
}

// The solids' bounding box and volume; false when the file holds no solid.
bool measure_solids(GmshMesh& mesh) {
  vectorpair solids;
  gmsh::model::getEntities(solids, 3);
  if (solids.empty()) {
    mesh.error = "the file holds no solid (no closed volume to mesh)";
    return false;
  }
  gmsh::model::getBoundingBox(-1, -1, mesh.extent[0], mesh.extent[1], mesh.extent[2],
                              mesh.extent[3], mesh.extent[4], mesh.extent[5]);
  for (const auto& [dim, tag] : solids) {
    double v = 0.0;
    gmsh::model::occ::getMass(dim, tag, v);
    mesh.solid_volume += std::fabs(v);
  }
  return true;
}

long long expected_elements(const GmshRequest& r, double volume) {
  const double h = r.size;
  const double per_cube = r.hexahedra ? kTetrahedraPerCube / 2.0 : kTetrahedraPerCube;
  return static_cast<long long>(std::min(per_cube * volume / (h * h * h), 1e18));
}

bool mesh_cad(const GmshRequest& r, GmshMesh& mesh) {
  gmsh::option::setString("Geometry.OCCTargetUnit", "MM");
  gmsh::open(r.path);
  if (!take_gmsh_messages(mesh.warnings, mesh.error)) return false;
  join_solids();
  if (!take_gmsh_messages(mesh.warnings, mesh.error) || !measure_solids(mesh)) return false;
  if (r.extent_only) return true;
  const long long expected = expected_elements(r, mesh.solid_volume);
  if (r.max_elements > 0 && expected > r.max_elements) {
    mesh.error = "meshing with size " + std::to_string(r.size) + " would make about " +
                 std::to_string(expected) + " elements, more than the limit of " +
                 std::to_string(r.max_elements);
    return false;
  }
  set_cad_mesh_options(r);
  gmsh::model::mesh::generate(3);
  if (r.order == 2) gmsh::model::mesh::setOrder(2);
  return take_gmsh_messages(mesh.warnings, mesh.error);
}

long long volume_element_count(const GmshMesh& mesh) {
  long long n = 0;
  for (const GmshBlock& b : mesh.volume) n += static_cast<long long>(b.element_tag.size());
  return n;
}

bool read_locked(const GmshRequest& r, GmshMesh& mesh) {
  if (!begin_gmsh_use(mesh.error)) return false;
  if (r.mesh_cad) {
    if (!mesh_cad(r, mesh)) return false;
    if (r.extent_only) return true;
  } else {
    gmsh::open(r.path);
    if (!take_gmsh_messages(mesh.warnings, mesh.error) || !no_repeated_nodes(mesh)) return false;
  }
  std::vector<int> volumes;
  if (!chosen_volumes(r.group, mesh, volumes)) return false;
  collect_elements(volumes, mesh);
  const long long made = volume_element_count(mesh);
  if (r.mesh_cad && r.max_elements > 0 && made > r.max_elements) {
    mesh.error = "the meshing made " + std::to_string(made) + " elements, more than the limit of " +
                 std::to_string(r.max_elements);
    return false;
  }
  return take_gmsh_messages(mesh.warnings, mesh.error);
}

bool read_with_library(const GmshRequest& r, GmshMesh& mesh) {
  mesh = GmshMesh{};
  std::lock_guard<std::mutex> hold(gmsh_session_mutex());
  bool ok = false;
  try {
    ok = read_locked(r, mesh);
  } catch (const std::string& e) {
    mesh.error = e;
  } catch (const std::exception& e) {
    mesh.error = e.what();
  }
  if (!ok && mesh.error.empty()) mesh.error = "the Gmsh library gave no reason";
  try {
    gmsh::clear();  // the library's copy of the mesh is not needed any more
  } catch (...) {
  }
  return ok;
}

const GmshModule kModule = {kGmshModuleVersion, read_with_library};

}  // namespace

}  // namespace quarzel

extern "C" __attribute__((visibility("default"))) const quarzel::GmshModule* quarzel_gmsh_module() {
  return &quarzel::kModule;
}
