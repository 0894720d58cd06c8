#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "common/gmsh_fixtures.h"
#include "import_fixture.h"
#include "model/model_store.h"

namespace {

using namespace quarzel;
using namespace quarzel_test;

// Two unit boxes side by side along x, meshed conformally (their shared face has one set of
// nodes), the left one in the physical volume "left", the right one in "right".
MeshCounts make_two_boxes(const std::string& name, long long& left_elements) {
  GmshFixture use;
  gmsh::model::add("boxes");
  const int a = gmsh::model::occ::addBox(0, 0, 0, 1, 1, 1);
  const int b = gmsh::model::occ::addBox(1, 0, 0, 1, 1, 1);
  gmsh::vectorpair out;
  std::vector<gmsh::vectorpair> map;
  gmsh::model::occ::fragment({{3, a}}, {{3, b}}, out, map);
  gmsh::model::occ::synchronize();
  gmsh::model::setPhysicalName(3, gmsh::model::addPhysicalGroup(3, {a}), "left");
  gmsh::model::setPhysicalName(3, gmsh::model::addPhysicalGroup(3, {b}), "right");
  gmsh::option::setNumber("Mesh.MeshSizeMax", 0.3);
  gmsh::model::mesh::generate(3);
  write_msh(name, 4.1, false);
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> tags, nodes;
  gmsh::model::mesh::getElements(types, tags, nodes, 3, a);
  left_elements = static_cast<long long>(tags[0].size());
  return volume_mesh_counts();
}

// Each physical volume becomes a part of its own material; the parts share the nodes of their
// common face, so together they are the whole file's mesh.
TEST(ImportGroups, PhysicalVolumesBecomePartsJoinedAtTheirFace) {
  ScopedWorkDir dir;
  long long left = 0;
  const MeshCounts all = make_two_boxes("boxes.msh", left);
  const LoadResult r = load_parts(
      "L gray STEEL MSH boxes.msh m left 0 0 0 0 0 0\n"
      "R red SOFT MSH boxes.msh m right 0 0 0 0 0 0");
  ASSERT_TRUE(r.ok) << r.out;
  EXPECT_EQ(element_num, all.elements);
  EXPECT_EQ(point_num, all.nodes);
  EXPECT_EQ(part_ele_end[0], left);
  EXPECT_EQ(part[0].material_id, 0);
  EXPECT_EQ(part[1].material_id, 1);
  EXPECT_NEAR(store_mesh_volume(), 2.0, 1e-12);
  const LoadResult whole = load_parts("W gray STEEL MSH boxes.msh m * 0 0 0 0 0 0");
  ASSERT_TRUE(whole.ok) << whole.out;
  EXPECT_EQ(element_num, all.elements);
  EXPECT_EQ(point_num, all.nodes);
}

// Sets given on *ELEMENT, by *ELSET lists, by GENERATE ranges and by the names of other sets
// choose the elements of a part; names are compared without regard to case.
TEST(ImportGroups, ElsetsChooseTheElementsOfAPart) {
  ScopedWorkDir dir;
  std::ofstream("sets.inp")
      << "*HEADING\nTwo tetrahedra\n*NODE, NSET=ALLN\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n"
         "4, 0, 0, 1\n5, 1, 1, 1\n*ELEMENT, TYPE=C3D4, ELSET=First\n1, 1, 2, 3, 4\n"
         "*ELEMENT, TYPE=C3D4\n2, 2, 3, 4, 5\n*ELEMENT, TYPE=S3, ELSET=Skin\n3, 1, 2, 3\n"
         "*ELSET, ELSET=SECOND, GENERATE\n2, 2, 1\n*ELSET, ELSET=BOTH\nfirst, second\n"
         "*MATERIAL, NAME=STEEL\n*ELASTIC\n2e11, 0.3\n*MATERIAL, NAME=OTHER\n";
  const struct {
    const char* set;
    int elements;
    double volume;
  } cases[] = {{"first", 1, 1.0 / 6}, {"SECOND", 1, 2.0 / 6}, {"Both", 2, 0.5}, {"*", 2, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const LoadResult r =
        load_parts(std::string("p gray STEEL INP sets.inp m ") + c.set + " 0 0 0 0 0 0");
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(element_num, c.elements);
    EXPECT_NEAR(store_mesh_volume(), c.volume, 1e-15);
    EXPECT_TRUE(contains(r.out, "sets.inp: 1 elements of lower dimension")) << r.out;
    // One notice per keyword, however often it occurs.
    const size_t first = r.out.find("keyword *MATERIAL skipped");
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("keyword *MATERIAL skipped", first + 1), std::string::npos);
  }
}

// A model holds one element type: tetrahedra after a block of hexahedra are refused with both
// counts, while hexahedra from a deck join the block's hexahedra at their common face.
TEST(ImportGroups, OneElementTypePerModel) {
  ScopedWorkDir dir;
  make_cylinder_files("cyl", 0.1, 1.0, 0.05, 2);
  const LoadResult mixed = load_parts(
      "block gray STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n"
      "cyl gray STEEL MSH cyl_41.msh m * 0 0 0 0 0 0");
  EXPECT_FALSE(mixed.ok);
  EXPECT_TRUE(contains(mixed.out,
                       "10-node tetrahedra cannot join the 8 8-node hexahedra of the "
                       "parts before it"))
      << mixed.out;
  std::ofstream("hex.inp") << "*NODE\n1, 0, 0, 1\n2, 1, 0, 1\n3, 1, 1, 1\n4, 0, 1, 1\n5, 0, 0, 2\n"
                              "6, 1, 0, 2\n7, 1, 1, 2\n8, 0, 1, 2\n"
                              "*ELEMENT, TYPE=C3D8I\n1, 1, 2, 3, 4, 5, 6, 7, 8\n";
  const LoadResult hexes = load_parts(
      "block gray STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0\n"
      "top gray STEEL INP hex.inp m * 0 0 0 0 0 0");
  ASSERT_TRUE(hexes.ok) << hexes.out;
  EXPECT_EQ(element_type, quarzel::ElementType::hexa8);
  EXPECT_EQ(element_num, 2);
  EXPECT_EQ(point_num, 12);
  EXPECT_NEAR(store_mesh_volume(), 2.0, 1e-15);
}

// A CAD box meshed into hexahedra: every hexahedron valid (the load checks them), together
// exactly the box, about the size asked for.
TEST(ImportGroups, CadPartMeshedIntoHexahedra) {
  ScopedWorkDir dir;
  {
    GmshFixture use;
    gmsh::model::add("box");
    gmsh::model::occ::addBox(0, 0, 0, 2, 1, 1);
    gmsh::model::occ::synchronize();
    gmsh::write("box.step");
  }
  const LoadResult r = load_parts("box gray STEEL CAD box.step m 0.25 0 HEX8 0 0 0 0 0 0");
  ASSERT_TRUE(r.ok) << r.out;
  EXPECT_EQ(element_type, quarzel::ElementType::hexa8);
  EXPECT_NEAR(store_mesh_volume(), 2.0, 1e-12);
  // Hexahedra of edge about 0.25 fill 2 m^3 with about 2 / 0.25^3 = 128; the split of a Delaunay
  // mesh gives a few times that.
  EXPECT_GT(element_num, 100);
  EXPECT_LT(element_num, 3000);
}

// The number of places that hold more than one node of the store.
int shared_places() {
  std::vector<std::array<double, 3>> at(point_num);
  for (int n = 0; n < point_num; ++n)
    at[n] = {node_xyz[3 * n], node_xyz[3 * n + 1], node_xyz[3 * n + 2]};
  std::sort(at.begin(), at.end());
  return static_cast<int>(at.end() - std::unique(at.begin(), at.end()));
}

// A CAD file of two unit boxes along x: the second at x0 (1: touching the first, 0.5:
// overlapping it by half), written as two solids, or as one shape cut at their common face.
void write_two_solids(const std::string& name, double x0, bool fragmented) {
  GmshFixture use;
  gmsh::model::add("solids");
  const int a = gmsh::model::occ::addBox(0, 0, 0, 1, 1, 1);
  const int b = gmsh::model::occ::addBox(x0, 0, 0, 1, 1, 1);
  if (fragmented) {
    gmsh::vectorpair out;
    std::vector<gmsh::vectorpair> map;
    gmsh::model::occ::fragment({{3, a}}, {{3, b}}, out, map);
  }
  gmsh::model::occ::synchronize();
  gmsh::write(name);
}

// The solids of one CAD part make one body: where they touch they share the nodes of their
// common face (no crack inside the part), and a region two solids both hold is meshed once, so
// the mesh fills their union.
TEST(ImportGroups, SolidsOfACadFileMakeOneBody) {
  ScopedWorkDir dir;
  const struct {
    const char* label;
    double x0;
    bool fragmented;
    double volume;
  } cases[] = {{"touching", 1.0, false, 2.0},
               {"cut at their common face", 1.0, true, 2.0},
               {"overlapping", 0.5, false, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    write_two_solids("solids.step", c.x0, c.fragmented);
    const LoadResult r = load_parts("s gray STEEL CAD solids.step m 0.25 0 TET4 0 0 0 0 0 0");
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(shared_places(), 0);
    EXPECT_NEAR(store_mesh_volume(), c.volume, 1e-12);
  }
}

}  // namespace
