// Meshes and CAD files made at test time by the Gmsh library (linked into the test directly),
// so that the files the program reads come from the tool that writes them.
#pragma once

#include <gmsh.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarzel_test {

// One use of the library, with its terminal output off. The library stays initialised for the
// program's module, which shares it (a second initialisation is a no-op) and whose meshing
// options the library keeps: those are put back to the library's defaults.
class GmshFixture {
 public:
  GmshFixture() {
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::option::setNumber("General.AbortOnError", 0);
    gmsh::clear();
    const struct {
      const char* name;
      double value;
    } defaults[] = {{"Mesh.MeshSizeMin", 0},           {"Mesh.MeshSizeMax", 1e22},
                    {"Mesh.MeshSizeFactor", 1},        {"Mesh.MeshSizeFromPoints", 1},
                    {"Mesh.MeshSizeFromCurvature", 0}, {"Mesh.ElementOrder", 1},
                    {"Mesh.HighOrderOptimize", 0},     {"Mesh.SubdivisionAlgorithm", 0},
                    {"Mesh.RecombineAll", 0},          {"Mesh.SecondOrderLinear", 0}};
    for (const auto& d : defaults) gmsh::option::setNumber(d.name, d.value);
  }
  ~GmshFixture() { gmsh::clear(); }
  GmshFixture(const GmshFixture&) = delete;
  GmshFixture& operator=(const GmshFixture&) = delete;
};

// Writes the library's current mesh as `name` in .msh format version (2.2 or 4.1).
inline void write_msh(const std::string& name, double version, bool binary) {
  gmsh::option::setNumber("Mesh.MshFileVersion", version);
  gmsh::option::setNumber("Mesh.Binary", binary ? 1 : 0);
  gmsh::write(name);
  gmsh::option::setNumber("Mesh.Binary", 0);
}

// The counts of the library's volume elements and of their nodes.
struct MeshCounts {
  long long elements = 0;
  long long nodes = 0;
};

inline MeshCounts volume_mesh_counts() {
  MeshCounts c;
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> tags, nodes;
  gmsh::model::mesh::getElements(types, tags, nodes, 3);
  std::vector<std::size_t> used;
  for (size_t k = 0; k < types.size(); ++k) {
    c.elements += static_cast<long long>(tags[k].size());
    used.insert(used.end(), nodes[k].begin(), nodes[k].end());
  }
  std::sort(used.begin(), used.end());
  c.nodes = std::unique(used.begin(), used.end()) - used.begin();
  return c;
}

// A cylinder of radius R and length L on the z axis from z = 0, made with the OpenCASCADE
// kernel, written as stem.step and stem.brep, meshed with element size h into tetrahedra of
// the given order and written as stem_22.msh, stem_41.msh, stem_41b.msh (binary) and
// stem.inp. Returns the counts of the mesh.
inline MeshCounts make_cylinder_files(const std::string& stem, double R, double L, double h,
                                      int order) {
  GmshFixture use;
  gmsh::model::add("cylinder");
  gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, L, R);
  gmsh::model::occ::synchronize();
  gmsh::write(stem + ".step");
  gmsh::write(stem + ".brep");
  gmsh::option::setNumber("Mesh.MeshSizeMax", h);
  gmsh::model::mesh::generate(3);
  gmsh::model::mesh::setOrder(order);
  write_msh(stem + "_22.msh", 2.2, false);
  write_msh(stem + "_41.msh", 4.1, false);
  write_msh(stem + "_41b.msh", 4.1, true);
  gmsh::write(stem + ".inp");
  return volume_mesh_counts();
}

}  // namespace quarzel_test
