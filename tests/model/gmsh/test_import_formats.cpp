#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/gmsh_fixtures.h"
#include "import_fixture.h"
#include "model/imported_mesh.h"
#include "model/model_store.h"

namespace {

using namespace quarzel;
using namespace quarzel_test;

constexpr double kR = 0.1, kL = 1.0, kH = 0.04;

struct FormatCase {
  const char* record;  // the part record; the cylinder's files are cyl.*
  bool same_mesh;      // the file holds the mesh the library made (not a new meshing)
};

// Every format gives 10-node tetrahedra filling the cylinder: curved mid-side nodes bring the
// mesh volume within 0.2% of pi R^2 L (straight edges would lose about 1% on the facets).
TEST(ImportFormats, CylinderOf10NodeTetrahedraFillsItsVolume) {
  ScopedWorkDir dir;
  const MeshCounts made = make_cylinder_files("cyl", kR, kL, kH, 2);
  const FormatCase cases[] = {
      {"cyl gray STEEL CAD cyl.step m 0.04 0 TET10 0 0 0 0 0 0", false},
      {"cyl gray STEEL CAD cyl.brep m 0.04 0 TET10 0 0 0 0 0 0", false},
      {"cyl gray STEEL MSH cyl_22.msh m * 0 0 0 0 0 0", true},
      {"cyl gray STEEL MSH cyl_41.msh m * 0 0 0 0 0 0", true},
      {"cyl gray STEEL MSH cyl_41b.msh m * 0 0 0 0 0 0", true},
      {"cyl gray STEEL INP cyl.inp m * 0 0 0 0 0 0", true},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.record);
    const LoadResult r = load_parts(c.record);
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(element_type, quarzel::ElementType::tetra10);
    if (c.same_mesh) {
      EXPECT_EQ(element_num, made.elements);
      EXPECT_EQ(point_num, made.nodes);
    } else {
      EXPECT_GT(element_num, 500);
    }
    EXPECT_NEAR(store_mesh_volume() / (M_PI * kR * kR * kL), 1.0, 2e-3);
    EXPECT_TRUE(contains(r.out, "10-node tetrahedra")) << r.out;
  }
}

// The unit word scales the file's coordinates, and the placement moves the part like any other.
TEST(ImportFormats, UnitAndPlacementApply) {
  ScopedWorkDir dir;
  make_cylinder_files("cyl", 100.0, 1000.0, 40.0, 1);
  const LoadResult r = load_parts("cyl gray STEEL MSH cyl_41.msh mm * 1 2 3 0 90 0");
  ASSERT_TRUE(r.ok) << r.out;
  EXPECT_EQ(element_type, quarzel::ElementType::tetra4);
  // The axis turns from z to -y about x; the cylinder spans y from 2 - 1 to 2, z from 3 - 0.1.
  EXPECT_NEAR(size_info[1], 1.0, 1e-9);
  EXPECT_NEAR(size_info[4], 2.0, 1e-9);
  EXPECT_NEAR(size_info[2], 2.9, 1e-9);
  EXPECT_NEAR(size_info[5], 3.1, 1e-9);
  EXPECT_NEAR(size_info[0], 0.9, 1e-9);
}

// The library's local nodes of its 10-node tetrahedron, mapped by kGmshTetra10Order, sit where
// the model's element has them: corners 0..3 and the edges (0,1), (1,2), (2,0), (0,3), (1,3),
// (2,3).
TEST(ImportFormats, GmshTetrahedronOrderMatchesTheModelsEdges) {
  GmshFixture use;
  std::string name;
  int dim = 0, order = 0, nodes = 0, primary = 0;
  std::vector<double> local;
  gmsh::model::mesh::getElementProperties(11, name, dim, order, nodes, local, primary);
  ASSERT_EQ(nodes, 10);
  const double corner[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  for (int k = 0; k < 10; ++k) {
    const double* at = &local[3 * kGmshTetra10Order[k]];
    for (int c = 0; c < 3; ++c) {
      const double want =
          k < 4 ? corner[k][c] : 0.5 * (corner[edge[k - 4][0]][c] + corner[edge[k - 4][1]][c]);
      EXPECT_DOUBLE_EQ(at[c], want) << "model node " << k;
    }
  }
}

// The library writes one mesh both as .msh (its own node order) and as an Abaqus deck (Abaqus's
// order): read through their two orders, the elements have the same nodes at the same places.
TEST(ImportFormats, DeckAndMshOfOneMeshGiveTheSameElements) {
  ScopedWorkDir dir;
  make_cylinder_files("cyl", kR, kL, kH, 2);
  ASSERT_TRUE(load_parts("cyl gray STEEL MSH cyl_41.msh m * 0 0 0 0 0 0").ok);
  const std::vector<double> msh_xyz = node_xyz;
  const std::vector<int> msh_elements = ele_node;
  const LoadResult r = load_parts("cyl gray STEEL INP cyl.inp m * 0 0 0 0 0 0");
  ASSERT_TRUE(r.ok) << r.out;
  ASSERT_EQ(ele_node.size(), msh_elements.size());
  double worst = 0.0;
  for (size_t k = 0; k < ele_node.size(); ++k)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::fabs(node_xyz[3 * (ele_node[k] - 1) + c] -
                                        msh_xyz[3 * (msh_elements[k] - 1) + c]));
  // The deck holds 14 significant digits.
  EXPECT_LT(worst, 1e-12);
}

}  // namespace
