/*
 * Checks how parts are joined into one mesh, working on the global model store. Each test first
 * fills the part table from text with set_parts, then runs mesh_parts, and last inspects the
 * shared arrays such as ele_node, node_xyz and part_ele_end, so the order of these calls matters.
 * Expected counts come from the divisions in the records, from hand-placed nodes near the joining
 * tolerance, or from reference_join, a slow second implementation that rebuilds the model from the
 * same part table. Node numbers in ele_node start at 1, while offsets into the arrays start at 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/euler_rotate.h"
#include "model/mesh_parts.h"
#include "model/model_store.h"
#include "model/part_creation.h"
#include "model/test_mesh_geometry.h"

namespace quarzel {
namespace {

// Builds the part table from part records (without the closing "%"); output is discarded.
void set_parts(const std::string& records) {
  // The material table is cut down to one record, STEEL, which is the name the part records in
  // these tests use.
  material.assign(1, Material{});
  std::strcpy(material[0].name, "STEEL");
  material_num = 1;
  ModelInput input;
  input.cursor.text = records + " %";
  std::vector<std::string> tokens;
  // Only one stdout capture may be open at a time, so this one must end before mesh_parts starts
  // its own.
  testing::internal::CaptureStdout();
  read_part_section(input, tokens);
  create_PART(tokens);
  testing::internal::GetCapturedStdout();
}

// What the meshing returned, and what it printed.
struct Meshing {
  // Where the tests check it, matched_nodes has one entry per part: the number of matches with the
  // parts before it, hence 0 for the first.
  quarzel::MeshedParts parts;
  std::string out;
};

// Meshes whatever part table the last set_parts left.
Meshing mesh_parts() {
  testing::internal::CaptureStdout();
  Meshing m;
  m.parts = mesh_all_parts();
  m.out = testing::internal::GetCapturedStdout();
  return m;
}

// part_ele_end[i] is the running element count after part i, so part i starts where the part
// before it ended. With ends {1, 1, 2}, part 1 is empty and part 2 owns element 1, entries 8 to 15
// of ele_node. The stride of 8 makes this valid for hexahedra only.
std::set<int> nodes_of_part(int i) {
  const int begin = i == 0 ? 0 : part_ele_end[i - 1];
  return std::set<int>(ele_node.begin() + 8 * begin, ele_node.begin() + 8 * part_ele_end[i]);
}

TEST(MeshAllParts, TwoBlocksSharingAFaceJoinOnThatFace) {
  struct Case {
    int db, dh, dl;
  };
  for (const Case c : {Case{1, 1, 1}, Case{3, 2, 4}, Case{5, 5, 1}}) {
    SCOPED_TRACE(testing::Message() << c.db << "," << c.dh << "," << c.dl);
    const std::string divs =
        std::to_string(c.db) + " " + std::to_string(c.dh) + " " + std::to_string(c.dl);
    set_parts("a red STEEL RECT 2 1 1 " + divs + " 0 0 0 0 0 0 b red STEEL RECT 2 1 1 " + divs +
              " 0 0 1 0 0 0");
    const Meshing meshing = mesh_parts();
    // For divisions 3, 2, 4 a face has 4 * 3 = 12 nodes and a block 12 * 5 = 60, so the joined
    // pair has 108 nodes and 48 elements.
    const int face = (c.db + 1) * (c.dh + 1), block = face * (c.dl + 1);
    EXPECT_EQ(meshing.parts.matched_nodes, (std::vector<int>{0, face}));
    EXPECT_EQ(point_num, 2 * block - face);
    EXPECT_EQ(element_num, 2 * c.db * c.dh * c.dl);
    EXPECT_EQ(node_xyz.size(), 3u * point_num);
    std::set<int> shared;
    const std::set<int> a = nodes_of_part(0), b = nodes_of_part(1);
    for (int n : b) {
      if (a.count(n)) shared.insert(n);
    }
    ASSERT_EQ(static_cast<int>(shared.size()), face);
    for (int n : shared) EXPECT_EQ(node_xyz[3 * (n - 1) + 2], 1.0);
    // The first block keeps the numbers 1 to block, and the new nodes of the second continue up to
    // point_num.
    EXPECT_EQ(*a.rbegin(), block);
    EXPECT_EQ(*b.rbegin(), point_num);
  }
}

TEST(MeshAllParts, ParallelBlocksJoinOnlyWithinTheSummedTolerance) {
  struct Case {
    const char* origin;  // of the second block, whose lower face meets the first one's top
    int matches;
  };
  const Case cases[] = {
      {"0 0 1.0000009", 4},                  // 0.9e-6 apart
      {"0.0000004 0.0000003 1", 4},          // 0.7e-6 summed
      {"0.0000004 0.0000004 1.0000004", 0},  // 1.2e-6 summed: each axis is within 1e-6
      {"0 0 1.000002", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    set_parts(
        std::string("a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 b red STEEL RECT 1 1 1 1 1 1 ") +
        c.origin + " 0 0 0");
    const Meshing meshing = mesh_parts();
    EXPECT_EQ(meshing.parts.matched_nodes, (std::vector<int>{0, c.matches}));
    // The four corners of the meeting faces all have the same offset, so either all of them match
    // (12 nodes remain) or none does (16).
    EXPECT_EQ(point_num, 16 - c.matches);
  }
}

TEST(MeshAllParts, MatchedNodesTakeTheLaterCoordinates) {
  // The bottom of b lies 5e-7 above the top of a, and the bottom of c 5e-7 above the top of b
  // (2.000001 against 2.0000005), so both gaps are within the tolerance.
  set_parts(
      "a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 b red STEEL RECT 1 1 1 1 1 1 0 0 1.0000005 0 0 0 "
      "c red STEEL RECT 1 1 1 1 1 1 0 0 2.000001 0 0 0");
  const Meshing meshing = mesh_parts();
  // The top of a moved up by 5e-7, so c (1e-6 above b's top after b) still meets b.
  EXPECT_EQ(meshing.parts.matched_nodes, (std::vector<int>{0, 4, 4}));
  for (int n : nodes_of_part(0)) {
    const double z = node_xyz[3 * (n - 1) + 2];
    // An exact comparison: the top nodes of a must hold the value b wrote, not 1.0 and not an
    // average.
    EXPECT_TRUE(z == 0.0 || z == 1.0000005) << z;
  }
}

TEST(MeshAllParts, CylinderTurnedAboutXLiesAlongMinusY) {
  set_parts("c red STEEL CYLI 1 3 2 2 0 0 0 0 90 0 d red STEEL CYLI 1 3 2 2 0 0 0 0 0 0");
  mesh_parts();
  // Two radial divisions give 25 nodes in a cross-section, and two divisions along the length give
  // 3 layers.
  const int per_part = 25 * 3;
  for (int n = 0; n < per_part; ++n) {
    const double* p = &node_xyz[3 * n];
    // The slack of 1e-9 absorbs the rounding of the turn.
    EXPECT_GE(p[1], -3 - 1e-9);
    EXPECT_LE(p[1], 1e-9);
    EXPECT_LE(std::hypot(p[0], p[2]), 1 + 1e-9);
  }
  // A node of d that met one of c keeps its number below per_part, so this loop sees only the
  // nodes that d added.
  for (int n = per_part; n < point_num; ++n) {
    EXPECT_GE(node_xyz[3 * n + 2], -1e-12);
    EXPECT_LE(std::hypot(node_xyz[3 * n], node_xyz[3 * n + 1]), 1 + 1e-9);
  }
}

TEST(MeshAllParts, CylinderInTheSquareHoleSharesTheCircleNodesWithoutCracks) {
  for (int dr : {1, 2}) {
    SCOPED_TRACE(dr);
    const std::string d = std::to_string(dr);
    set_parts("s red STEEL CYLI2RECT 5 1.5 2 2 " + d + " 3 0 0 0 0 0 0 c red STEEL CYLI 1.5 2 " +
              d + " 3 0 0 0 0 0 0");
    const Meshing meshing = mesh_parts();
    // The circle has 8 * dr nodes in each of the 4 layers that 3 divisions along the length give:
    // 32 matches for dr = 1 and 64 for dr = 2.
    EXPECT_EQ(meshing.parts.matched_nodes, (std::vector<int>{0, 8 * dr * 4}));
    // The joined model is one body: the faces on the circle are now inner faces.
    const auto faces = quarzel_test::face_counts(ele_node, element_num, hex_face);
    for (const auto& [key, count] : faces) ASSERT_LE(count, 2);
    // For dr = 2 the square part has 4 * (16 - 4) * 3 = 144 elements and the cylinder 4 * 4 * 3 =
    // 48.
    const int square_elements = 4 * ((dr + 2) * (dr + 2) - dr * dr) * 3,
              cyl_elements = 4 * dr * dr * 3;
    EXPECT_EQ(element_num, square_elements + cyl_elements);
    int circle_faces = 0;
    const std::set<int> cyl = nodes_of_part(1), sq = nodes_of_part(0);
    for (const auto& [key, count] : faces) {
      // A face used once is on the outside. Had the circle nodes not been merged, its faces would
      // be counted once on each side and circle_faces would stay too low.
      if (count != 2) continue;
      bool in_cyl = true, in_square = true;
      for (int n : key) {
        in_cyl = in_cyl && cyl.count(n);
        in_square = in_square && sq.count(n);
      }
      circle_faces += in_cyl && in_square;
    }
    EXPECT_EQ(circle_faces, 8 * dr * 3);
  }
}

TEST(MeshAllParts, EchoOfOneBlock) {
  set_parts("a red STEEL RECT 1 1 1 1 1 1 1 2 3 0 0 90");
  const std::string out = mesh_parts().out;
  // The whole text is compared, so a change of wording or number format in the echo fails here.
  // The angle of 90 degrees is echoed in radians, and i_part counts from 1 while p_ele_part_id
  // counts from 0.
  EXPECT_EQ(out,
            " max_length=1.000e+00\npart_type:0\npoint_num_temp=8\nelement_num_temp=1\n\n"
            "i_part=1, material_id = 0\nRECT:Nelem1=1, Nnode1=8\n"
            "EULER_ANG=0.000e+00,0.000e+00,1.571e+00\norigin=1.000e+00,2.000e+00,3.000e+00\n"
            "element_type=0\nmatch_node_num=0\n  part:0\npart:1, 1\n");
  EXPECT_EQ(point_num, 8);
  EXPECT_EQ(part_ele_end, std::vector<int>{1});
  EXPECT_EQ(p_ele_part_id, std::vector<int>{0});
}

TEST(MeshAllParts, PlaceholderPartsAreStoredButNotMeshed) {
  set_parts(
      "a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 h red STEEL HOLE_CYLI a 0.2 1 0 0 0 0 0 0 "
      "b red STEEL RECT 1 1 1 1 1 1 1 0 0 0 0 0");
  const std::string out = mesh_parts().out;
  EXPECT_EQ(out.find("i_part=2"), std::string::npos);
  // The placeholder keeps its place in the table with an empty element range, so the block after
  // it still has part id 2.
  EXPECT_EQ(part_ele_end, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(p_ele_part_id, (std::vector<int>{0, 2}));
  // The blocks meet at x = 1 and share four nodes: 8 + 8 - 4.
  EXPECT_EQ(point_num, 12);
}

// The joining loop written out the plain way: every model node against every local node.
struct ReferenceModel {
  std::vector<double> xyz;
  std::vector<int> ele;
  int matches_total = 0;
  // Stays true while no local node meets more than one model node, which the numbering in
  // reference_join relies on.
  bool single_matches = true;
};

// Reads only the part table and builds its own arrays, so it can run after mesh_parts without
// disturbing the result it is compared with.
ReferenceModel reference_join() {
  ReferenceModel m;
  int points = 0;
  for (int i = 0; i < part_num; ++i) {
    PartMesh mesh;
    testing::internal::CaptureStdout();
    mesh_part_local(i, mesh);
    testing::internal::GetCapturedStdout();
    // The result is compared bit for bit, so this constant has to give the same angles as the code
    // under test; a more precise pi could change the last digits of turned nodes.
    const double pi = 3.1415926535;
    const double a[3] = {part[i].euler_ang[0] / 180.0 * pi, part[i].euler_ang[1] / 180.0 * pi,
                         part[i].euler_ang[2] / 180.0 * pi};
    for (int n = 0; n < mesh.Nnode1; ++n) {
      // The turn comes before the shift, so a part turns about its own origin and not about that
      // of the model.
      euler_rotate(a, &mesh.node_xyz[3 * n]);
      for (int c = 0; c < 3; ++c) mesh.node_xyz[3 * n + c] += part[i].origin[c];
    }
    std::vector<std::pair<int, int>> pairs;
    // The model node runs in the outer loop, so the first pair found for a local node holds the
    // lowest matching model number.
    for (int p = 1; p <= points; ++p) {
      for (int q = 1; q <= mesh.Nnode1; ++q) {
        const double* x = &m.xyz[3 * (p - 1)];
        const double* y = &mesh.node_xyz[3 * (q - 1)];
        if (std::fabs(x[0] - y[0]) + std::fabs(x[1] - y[1]) + std::fabs(x[2] - y[2]) < 1e-6)
          pairs.push_back({p, q});
      }
    }
    std::vector<int> number(mesh.Nnode1);
    for (int q = 1; q <= mesh.Nnode1; ++q) {
      int first = 0, below = 0, mine = 0;
      for (const auto& [p, r] : pairs) {
        if (r == q && !first) first = p;
        mine += r == q;
        below += r < q;
      }
      m.single_matches = m.single_matches && mine <= 1;
      // A matched node takes the model's number; a new one is numbered after the existing points,
      // less the matches among lower local nodes. With 8 points and local nodes 1, 2 and 5
      // matched, nodes 3, 4 and 6 become 9, 10 and 11. Two matches for one node would be
      // subtracted twice, hence single_matches.
      number[q - 1] = first ? first : points + q - below;
    }
    m.xyz.resize(3 * (points + mesh.Nnode1 - pairs.size()));
    for (int e = 0; e < mesh.Nelem1; ++e) {
      for (int k = 0; k < 8; ++k) {
        const int q = mesh.ele_node[8 * e + k];
        m.ele.push_back(number[q - 1]);
        // Matched nodes are written too, so they end up with the coordinates of the later part.
        for (int c = 0; c < 3; ++c)
          m.xyz[3 * (number[q - 1] - 1) + c] = mesh.node_xyz[3 * (q - 1) + c];
      }
    }
    points += mesh.Nnode1 - static_cast<int>(pairs.size());
    m.matches_total += static_cast<int>(pairs.size());
  }
  return m;
}

TEST(MeshAllParts, IndexedJoiningGivesThePlainJoiningResult) {
  // Stacks of blocks, turned and moved by random amounts below and above the tolerance, and
  // pieces of other shapes touching them.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> d(1, 3);
  std::uniform_real_distribution<double> wiggle(-8e-7, 8e-7);
  std::ostringstream records;
  // The default of 6 digits would drop shifts of some 1e-7 from the records; 17 digits carry a
  // double through text unchanged.
  records.precision(17);
  for (int i = 0; i < 24; ++i) {
    // The blocks fill a grid of 3 by 2 by 4 unit cells. Block 20, for example, sits at (2, 0, 3)
    // and is shifted in both x and z, so its summed offset can exceed the tolerance although each
    // shift is below it.
    const int x = i % 3, y = (i / 3) % 2, z = i / 6;
    records << "p" << i << " red STEEL RECT 1 1 1 " << d(rng) << " " << d(rng) << " " << d(rng)
            << " " << x + (i % 4 == 0 ? wiggle(rng) : 0.0) << " " << y << " "
            << z + (i % 5 == 0 ? wiggle(rng) : 0.0) << " " << (i % 7 == 0 ? 90 : 0) << " 0 0 ";
  }
  // The cylinder ends at the base of the stack, z = 0, and the hollow one starts on top of the
  // four layers, z = 4.
  records << "c red STEEL CYLI 0.5 1 2 2 0.5 0.5 -1 0 0 0 ";
  records << "h red STEEL HOLLOWCYLI 0.5 0.2 1 4 1 2 0.5 0.5 4 0 0 0 ";
  records << "s red STEEL SPHERE 0.5 2 3.5 0.5 0.5 0 0 0 ";
  set_parts(records.str());
  mesh_parts();
  const ReferenceModel want = reference_join();
  ASSERT_TRUE(want.single_matches);
  // Guards against a comparison that passes because hardly anything was joined.
  EXPECT_GT(want.matches_total, 100);
  EXPECT_EQ(ele_node, want.ele);
  ASSERT_EQ(node_xyz.size(), want.xyz.size());
  EXPECT_EQ(node_xyz, want.xyz);
}

TEST(MeshAllParts, VolumeMeshIsAppendedWithoutMatchingAndNotMixedWithHexahedra) {
  const std::string vol = quarzel_test::source_path("tests/fixtures/cube_tet4.vol");
  set_parts("v red STEEL VOL " + vol + " m 10 0 0 0 0 0");
  std::string out = mesh_parts().out;
  ASSERT_EQ(element_type, quarzel::ElementType::tetra4) << out;
  ASSERT_GT(element_num, 0);
  EXPECT_EQ(ele_node.size(), 4u * element_num);
  EXPECT_EQ(node_xyz.size(), 3u * point_num);
  for (int n : ele_node) {
    ASSERT_GE(n, 1);
    ASSERT_LE(n, point_num);
  }
  for (int n = 0; n < point_num; ++n) EXPECT_GE(node_xyz[3 * n], 10.0 - 1e-12);  // moved to x = 10
  // Kept for the last case, where the same volume mesh comes first again.
  const int vol_elements = element_num;

  // The first part settles the element type of the model; a later part of the other kind is
  // reported and adds no elements. Both orders are tried.
  set_parts("a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 v red STEEL VOL " + vol + " m 0 0 0 0 0 0");
  out = mesh_parts().out;
  EXPECT_EQ(element_type, quarzel::ElementType::hexa8);
  EXPECT_EQ(element_num, 1);
  EXPECT_NE(out.find("part v: a volume mesh cannot be joined"), std::string::npos);

  set_parts("v red STEEL VOL " + vol + " m 0 0 0 0 0 0 a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0");
  out = mesh_parts().out;
  EXPECT_EQ(element_type, quarzel::ElementType::tetra4);
  EXPECT_EQ(element_num, vol_elements);
  EXPECT_EQ(ele_node.size(), 4u * element_num);
  EXPECT_NE(out.find("part a: a part of hexahedra cannot follow a volume mesh"), std::string::npos);
}

void write_file(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // mesher opens the file.
  std::ofstream(path) << text;
}

TEST(MeshAllParts, APartLargerThanItsEstimateGrowsTheArrays) {
  // A surface mesh is estimated at 100000 facets; this one has more.
  quarzel_test::ScopedWorkDir dir;
  const int facets = 100003;
  {
    // The enclosing block closes the stream, and so flushes it, before the meshing reads the file.
    std::ofstream stl("many.stl");
    stl << "solid many\n";
    for (int f = 0; f < facets; ++f) {
      // Facets stand on a grid of spacing 1, 1000 to a row, with legs of 0.5, so no two touch and
      // each brings three nodes of its own.
      const double x = f % 1000, y = f / 1000;
      stl << "facet normal 0 0 1\nouter loop\nvertex " << x << " " << y << " 0\nvertex " << x + 0.5
          << " " << y << " 0\nvertex " << x << " " << y + 0.5 << " 0\nendloop\nendfacet\n";
    }
    stl << "endsolid many\n";
  }
  set_parts("s red STEEL STL many.stl m 0 0 0 0 0 0 b red STEEL RECT 1 1 1 1 1 1 0 0 -1 0 0 0");
  const Meshing meshing = mesh_parts();
  const std::string& out = meshing.out;
  // The estimate is 100000 for the surface plus 1 for the block, three fewer than the 100004
  // elements really made.
  EXPECT_NE(out.find("element_num_temp=100001\n"), std::string::npos);
  ASSERT_EQ(element_num, facets + 1);
  // The block's four top corners meet the first corners of facets 0, 1, 1000 and 1001.
  EXPECT_EQ(meshing.parts.matched_nodes, (std::vector<int>{0, 4}));
  EXPECT_EQ(point_num, 3 * facets + 8 - 4);
  EXPECT_EQ(node_xyz.size(), 3u * point_num);
  // A facet takes eight entries in ele_node, just like a hexahedron.
  EXPECT_EQ(ele_node.size(), 8u * element_num);
  EXPECT_EQ(p_ele_part_id.back(), 1);
  for (int n : ele_node) ASSERT_LE(n, point_num);
}

TEST(MeshAllParts, ANodeMeetingSeveralModelNodesKeepsTheNumberingDense) {
  // The two facets keep their own copies of the shared corners; the block corner at the
  // origin meets both copies.
  quarzel_test::ScopedWorkDir dir;
  write_file("two.stl",
             "solid two\n"
             "facet normal 0 0 -1\n outer loop\n  vertex 0 0 0\n  vertex 0 1 0\n  vertex 1 0 0\n "
             "endloop\nendfacet\n"
             "facet normal 0 0 -1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 1 1 0\n "
             "endloop\nendfacet\n"
             "endsolid two\n");
  set_parts("t red STEEL STL two.stl m 0 0 0 0 0 0 b red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0");
  const Meshing meshing = mesh_parts();
  const std::string& out = meshing.out;
  ASSERT_EQ(element_num, 3) << out;
  // Block corners (0,0,0) and (1,0,0) meet two facet corners each, (0,1,0) and (1,1,0) one.
  EXPECT_EQ(meshing.parts.matched_nodes, (std::vector<int>{0, 6}));
  // matched_nodes counts pairs, 2 + 2 + 1 + 1 = 6, but only four block corners are merged.
  // Subtracting the pairs would give 8 points instead of 10.
  EXPECT_EQ(point_num, 6 + 8 - 4);
  std::set<int> used(ele_node.begin(), ele_node.end());
  // As many distinct numbers as points, with the highest equal to point_num, means that the
  // numbering has no gaps.
  EXPECT_EQ(static_cast<int>(used.size()), point_num);
  EXPECT_EQ(*used.rbegin(), point_num);
  // The block's four new nodes are distinct and at z = 1.
  for (int n = 7; n <= 10; ++n) EXPECT_EQ(node_xyz[3 * (n - 1) + 2], 1.0);
}

}  // namespace
}  // namespace quarzel
