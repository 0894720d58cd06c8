/*
 * Runs the STL reader on small surfaces and checks what it leaves behind. A test fills entry 0 of
 * the global part table with a path and a unit scale, calls read_stl(0), then looks at the return
 * value, the captured stdout and the global part_mesh. Text made up in a test goes through
 * load_stl_text, which writes surface.stl in the current folder, so those tests create a
 * ScopedWorkDir first. The last test takes the longer way through load_model and checks the model
 * store instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/mesh_import.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/part_mesh.h"

using namespace quarzel;
using quarzel_test::source_path;

namespace {

// Makes the part table hold exactly one entry. The strncpy stops one byte short of the buffer, so
// the zero left there by PartInfo{} still ends a path that fills it.
void set_stl_part(const std::string& path, double unit_scale) {
  part.assign(1, PartInfo{});
  std::strcpy(part[0].name, "surface");
  std::strcpy(part[0].part_type_name, "STL");
  part[0].part_type = 12;
  std::strncpy(part[0].parent, path.c_str(), sizeof part[0].parent - 1);
  part[0].unit_scale = unit_scale;
  part_num = 1;
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The vertices of the file in order, read line by line.
std::vector<std::array<double, 3>> vertices_of(const std::string& text) {
  std::vector<std::array<double, 3>> v;
  for (const std::string& line : lines_of(text)) {
    std::istringstream row(line);
    std::string word;
    std::array<double, 3> x{};
    // A row counts only if its first word is exactly vertex in lower case and three numbers
    // follow; the solid, facet and loop lines are passed over.
    if (row >> word && word == "vertex" && row >> x[0] >> x[1] >> x[2]) v.push_back(x);
  }
  return v;
}

struct Loaded {
  bool ok;
  std::string out;
};

Loaded load_stl_text(const std::string& text, double unit_scale = 1.0) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before read_stl opens it.
  std::ofstream("surface.stl", std::ios::binary) << text;
  set_stl_part("surface.stl", unit_scale);
  testing::internal::CaptureStdout();
  const bool ok = read_stl(0);
  return {ok, testing::internal::GetCapturedStdout()};
}

// Volume enclosed by the facets (divergence theorem: sum of a . (b x c) / 6); positive when
// every facet's vertices turn anticlockwise seen from outside.
double enclosed_volume() {
  double v = 0.0;
  for (int e = 0; e < part_mesh.Nelem1; ++e) {
    // An element has eight node slots, of which the first three are the facet's corners. Node
    // numbers start at 1, so node n has its x at index 3 * (n - 1).
    const int* n = &part_mesh.ele_node[8 * e];
    const double* a = &part_mesh.node_xyz[3 * (n[0] - 1)];
    const double* b = &part_mesh.node_xyz[3 * (n[1] - 1)];
    const double* c = &part_mesh.node_xyz[3 * (n[2] - 1)];
    // Each term is the signed volume of the tetrahedron from the origin to one facet. For a =
    // (1,0,0), b = (0,1,0), c = (0,0,1) the bracket is 1 and the term 1/6; swapping b and c gives
    // -1/6.
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
          a[2] * (b[0] * c[1] - b[1] * c[0])) /
         6.0;
  }
  return v;
}

TEST(ReadStl, CubeFacetsBecomeDegenerateElementsWithNodesOfTheirOwn) {
  const std::string path = source_path("tests/fixtures/cube.stl");
  const auto vertices = vertices_of(text_of(path));
  ASSERT_EQ(vertices.size(), 36u);
  set_stl_part(path, 1.0);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(read_stl(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "STL:FILE OPEN !!\nNelem1=12\nNnode1=36\nFILE CLOSE !!\n");
  ASSERT_EQ(part_mesh.Nelem1, 12);
  ASSERT_EQ(part_mesh.Nnode1, 36);
  ASSERT_EQ(part_mesh.npe, 8);
  ASSERT_EQ(part_mesh.ele_node.size(), 96u);
  for (int e = 0; e < 12; ++e) {
    // Facet e owns nodes 3e + 1 to 3e + 3, and the five spare slots repeat the first: e = 1 gives
    // 4 5 6 4 4 4 4 4.
    const int a = 3 * e + 1;
    const std::vector<int> expected = {a, a + 1, a + 2, a, a, a, a, a};
    EXPECT_EQ(std::vector<int>(part_mesh.ele_node.begin() + 8 * e,
                               part_mesh.ele_node.begin() + 8 * e + 8),
              expected);
  }
  for (int n = 0; n < 36; ++n)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(part_mesh.node_xyz[3 * n + c], vertices[n][c]);
  // The sign matters too: facets stored with reversed vertex order would give -1.
  EXPECT_NEAR(enclosed_volume(), 1.0, 1e-15);
}

TEST(ReadStl, UnitScaleMultipliesEveryCoordinate) {
  quarzel_test::ScopedWorkDir dir;
  const std::string cube = text_of(source_path("tests/fixtures/cube.stl"));
  for (double scale : {1.0, 0.001, 25.4}) {
    ASSERT_TRUE(load_stl_text(cube, scale).ok);
    double hi = 0.0;
    for (double x : part_mesh.node_xyz) hi = std::max(hi, x);
    // The unit cube's largest coordinate is 1, and 1 times the scale is exact, so no tolerance is
    // needed.
    EXPECT_EQ(hi, scale);
    // The tolerance grows with the volume: at 25.4 the volume is about 16387 and the tolerance
    // about 1.6e-11.
    EXPECT_NEAR(enclosed_volume(), scale * scale * scale, 1e-15 * scale * scale * scale);
  }
}

TEST(ReadStl, LayoutsOfOtherExportersAreRead) {
  quarzel_test::ScopedWorkDir dir;
  const std::string facet =
      "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n";
  const struct {
    std::string text;
    int facets;
  } cases[] = {
      {"solid\n" + facet + facet + "endsolid\n", 2},  // no name
      {"solid part made in a CAD program\n" + facet + "endsolid part made in a CAD program\n", 1},
      {"SOLID X\nFACET NORMAL 0 0 1 OUTER LOOP VERTEX 0 0 0 VERTEX 1 0 0 VERTEX 0 1 0 ENDLOOP "
       "ENDFACET\nENDSOLID X\n",
       1},
      {"solid x " + facet.substr(0, facet.size() - 1) + " endsolid x", 1},  // one line
      {"solid empty\nendsolid empty\n", 0},
      {"solid x\r\n" + facet.substr(0, facet.size() - 1) + "\r\nendsolid x\r\n", 1},
      {"solid x\n" + facet + "endsolid", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Loaded r = load_stl_text(c.text);
    EXPECT_TRUE(r.ok) << r.out;
    EXPECT_EQ(part_mesh.Nelem1, c.facets);
    // Equal vertices are not merged: the first case repeats one facet and still gives two elements
    // and six nodes.
    EXPECT_EQ(part_mesh.Nnode1, 3 * c.facets);
  }
}

TEST(ReadStl, MissingFileGivesAnEmptyPart) {
  set_stl_part("no/such/surface.stl", 1.0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_stl(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "STL:FILE OPEN ERROR\n");
  EXPECT_EQ(part_mesh.Nelem1, 0);
  EXPECT_EQ(part_mesh.Nnode1, 0);
}

// A FIFO would block the open until a writer came and a device never ends: both are refused at
// once.
TEST(ReadStl, PipeOrDeviceGivesAnEmptyPartAtOnce) {
  quarzel_test::ScopedWorkDir dir;
  ASSERT_EQ(mkfifo("pipe.stl", 0600), 0);
  for (const char* path : {"pipe.stl", "/dev/zero"}) {
    set_stl_part(path, 1.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_stl(0));
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        std::string("STL:ERROR: ") + path +
            ": not a regular file (a folder, pipe or device); it is not read\nFILE OPEN ERROR\n");
    EXPECT_EQ(part_mesh.Nelem1, 0);
  }
}

void expect_rejected(const std::string& text, const std::string& what) {
  SCOPED_TRACE(what);
  const Loaded r = load_stl_text(text);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.out.find("surface.stl: "), std::string::npos) << r.out;
  // Facets read before the damage must not survive, so the counts are zero and both arrays empty
  // even if the error comes near the end.
  EXPECT_NE(r.out.find("Nelem1=0\nNnode1=0\nFILE CLOSE !!\n"), std::string::npos) << r.out;
  EXPECT_EQ(part_mesh.Nelem1, 0);
  EXPECT_EQ(part_mesh.Nnode1, 0);
  EXPECT_TRUE(part_mesh.ele_node.empty());
  EXPECT_TRUE(part_mesh.node_xyz.empty());
}

TEST(ReadStl, TruncatedAndCorruptedCopiesAreRejected) {
  quarzel_test::ScopedWorkDir dir;
  const std::string cube = text_of(source_path("tests/fixtures/cube.stl"));
  const std::vector<std::string> lines = lines_of(cube);
  std::string kept;
  for (std::size_t cut = 0; cut < lines.size(); ++cut) {  // every copy without "endsolid"
    expect_rejected(kept, "cut before line " + std::to_string(cut + 1));
    // The last line is only cut off whole, since half of "endsolid unit_cube" is "endsolid ", and
    // the keyword without a name is a valid ending.
    if (cut + 1 < lines.size())
      expect_rejected(kept + lines[cut].substr(0, lines[cut].size() / 2),
                      "cut inside line " + std::to_string(cut + 1));
    kept += lines[cut] + "\n";
  }
  // Changes the first match only, so "solid unit_cube" hits the header and not the tail of the
  // endsolid line. The text sought must occur in the fixture, or replace throws out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = cube;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string text;
    const char* what;
  } cases[] = {
      {"", "empty file"},
      {std::string(80, '\0') + "\x0c\x00\x00\x00", "binary STL"},
      {"solid binary_exporter_header" + std::string(60, ' ') + "\x0c\x01\x02\x03\xff",
       "binary STL named solid"},
      {replaced("vertex 0 1 0", "vertx 0 1 0"), "misspelt vertex"},
      {replaced("vertex 0 1 0", "vertex 0 1"), "vertex with two coordinates"},
      {replaced("vertex 0 1 0", "vertex 0 abc 0"), "coordinate that is no number"},
      {replaced("vertex 0 1 0", "vertex 0 nan 0"), "coordinate nan"},
      {replaced("vertex 0 1 0", "vertex 0 1e999 0"), "coordinate beyond double"},
      {replaced("endloop", "endlop"), "misspelt endloop"},
      {replaced("outer loop", "outer"), "missing loop"},
      {replaced("endfacet", ""), "missing endfacet"},
      {replaced("solid unit_cube", "cube"), "no solid keyword"},
      {replaced("endsolid unit_cube", "end"), "no endsolid"},
  };
  for (const auto& c : cases) expect_rejected(c.text, c.what);
}

TEST(ReadStl, BundledCubeModelIsPlacedLikeAnyPart) {
  quarzel_test::reset_store();
  quarzel_test::InSourceTree here;
  std::strcpy(model_file_name, "data/stl_cube.txt");
  testing::internal::CaptureStdout();
  load_model();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(element_type, quarzel::ElementType::hexa8) << out;
  ASSERT_EQ(element_num, 12);
  ASSERT_EQ(point_num, 36);
  // A 20 mm cube turned by 30 degrees about z, its corner at x = 0.05 m.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), a = 0.02;
  // size_info holds the lowest x, y, z and then the highest. The turned square of side a reaches
  // from -a s to a c in x and up to a (s + c) in y; with s = 0.5 and c = 0.866 the box runs from x
  // = 0.04 to 0.0673 and from y = 0 to 0.0273.
  const double box[6] = {0.05 - a * s, 0.0, 0.0, 0.05 + a * c, a * (s + c), a};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(size_info[k], box[k], 1e-9) << k;
}

}  // namespace
