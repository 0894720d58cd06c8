/*
 * Checks the Netgen volume mesh reader against a second, simpler reading of the same files.
 * read_sections picks counts, elements and points out of a mesh by line position; the tests then
 * set part 0, call read_vol(0) and compare the global part_mesh with it. Damaged text, mostly made
 * from a real fixture by joined and with_line, goes to expect_rejected, which wants an empty mesh
 * and an untouched element_type. The last tests go through load_model, where the numbers land in
 * the model store. The globals outlive a test, so each test sets what it relies on before reading.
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

// The fixture's sections read line by line, independently of the reader's token walk.
struct NetgenSections {
  int surface_count = 0;
  std::vector<std::vector<int>> elements;  // node numbers as in the file
  std::vector<std::array<double, 3>> points;
};

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int line_of(const std::vector<std::string>& lines, const std::string& keyword) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == keyword) return static_cast<int>(i);
  ADD_FAILURE() << "no line " << keyword;
  return 0;
}

// In each section the keyword line at index i is followed by the count at i + 1 and the rows from
// i + 2.
NetgenSections read_sections(const std::string& path) {
  const std::vector<std::string> lines = file_lines(path);
  NetgenSections s;
  s.surface_count = std::stoi(lines[line_of(lines, "surfaceelements") + 1]);
  const int v = line_of(lines, "volumeelements");
  for (int e = 0, n = std::stoi(lines[v + 1]); e < n; ++e) {
    std::istringstream row(lines[v + 2 + e]);
    // A volume row holds the material, the number of nodes and then that many node numbers, so np
    // sizes the vector before the loop fills it.
    int material = 0, np = 0;
    row >> material >> np;
    std::vector<int> nodes(np);
    for (int& node : nodes) row >> node;
    s.elements.push_back(nodes);
  }
  const int p = line_of(lines, "points");
  for (int i = 0, n = std::stoi(lines[p + 1]); i < n; ++i) {
    std::istringstream row(lines[p + 2 + i]);
    std::array<double, 3> x{};
    row >> x[0] >> x[1] >> x[2];
    s.points.push_back(x);
  }
  return s;
}

void set_import_part(const std::string& path, double unit_scale) {
  part.assign(1, PartInfo{});
  std::strcpy(part[0].name, "imported");
  std::strcpy(part[0].part_type_name, "VOL");
  part[0].part_type = 13;
  std::strncpy(part[0].parent, path.c_str(), sizeof part[0].parent - 1);
  part[0].unit_scale = unit_scale;
  part_num = 1;
}

// n counts from 1 to Nnode1, as in ele_node: node 3 is read from indexes 6, 7 and 8.
std::array<double, 3> local_node(int n) {
  const double* x = &part_mesh.node_xyz[3 * (n - 1)];
  return {x[0], x[1], x[2]};
}

std::array<double, 3> sub(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Volume of the tetrahedron (a, b, c, d): ((b - a) x (c - a)) . (d - a) / 6.
double tet_volume(const std::array<double, 3>& a, const std::array<double, 3>& b,
                  const std::array<double, 3>& c, const std::array<double, 3>& d) {
  // The sign tells the order of the corners: (0,0,0), (1,0,0), (0,1,0), (0,0,1) give 1/6, and
  // swapping b and c gives -1/6.
  const auto u = sub(b, a), v = sub(c, a), w = sub(d, a);
  return ((u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
          (u[0] * v[1] - u[1] * v[0]) * w[2]) /
         6.0;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const auto d = sub(a, b);
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// One fixture with the values it is held against. volume_tol is relative to the volume; edge_tol
// is multiplied by 1 + edge length and is not used for four-node meshes.
struct MeshCase {
  const char* file;
  int npe;
  double volume;      // of the meshed solid
  double volume_tol;  // straight-sided tetrahedra cut the cylinder's curved wall
  double edge_tol;    // how far an edge node may lie from its edge's midpoint (curved wall)
};

// The cylinder's volume is pi * 0.25 * 2, about 1.571, so its tolerance of 3 % is about 0.047; the
// flat-sided cube may differ only by rounding.
const MeshCase kMeshes[] = {
    {"tests/fixtures/cube_tet4.vol", 4, 1.0, 1e-12, 0.0},
    {"tests/fixtures/cylinder_tet4.vol", 4, M_PI * 0.25 * 2.0, 0.03, 0.0},
    {"tests/fixtures/cube_tet10.vol", 10, 1.0, 1e-12, 1e-12},
    {"tests/fixtures/cylinder_tet10.vol", 10, M_PI * 0.25 * 2.0, 0.03, 0.02},
};

// Edge nodes of the local numbering: node 4 + k lies on the edge kEdge[k].
const int kEdge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

TEST(ReadVol, NetgenMeshesBecomePositiveTetrahedraOfTheModelNumbering) {
  for (const MeshCase& m : kMeshes) {
    SCOPED_TRACE(m.file);
    const NetgenSections file = read_sections(source_path(m.file));
    set_import_part(source_path(m.file), 1.0);
    // Neither mesh kind ends with this value, so the check of element_type below fails unless
    // read_vol sets it.
    element_type = ElementType::hexa8;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(read_vol(0));
    const std::string out = testing::internal::GetCapturedStdout();
    // Code 1 is printed for four-node and 2 for ten-node tetrahedra. The counts come from
    // read_sections and not from part_mesh, so the reader is not compared with itself.
    EXPECT_EQ(out, "VOL:FILE OPEN !!\n  surface element sgi:" + std::to_string(file.surface_count) +
                       "\n  Nelem:" + std::to_string(file.elements.size()) +
                       "\n  element_type:" + std::to_string(m.npe == 4 ? 1 : 2) +
                       "\n  Nnode:" + std::to_string(file.points.size()) + "\nFILE CLOSE !!\n");
    EXPECT_EQ(code_number(element_type), m.npe == 4 ? 1 : 2);
    ASSERT_EQ(part_mesh.npe, m.npe);
    ASSERT_EQ(part_mesh.Nelem1, static_cast<int>(file.elements.size()));
    ASSERT_EQ(part_mesh.Nnode1, static_cast<int>(file.points.size()));
    ASSERT_EQ(part_mesh.ele_node.size(), file.elements.size() * m.npe);
    for (int n = 1; n <= part_mesh.Nnode1; ++n) ASSERT_EQ(local_node(n), file.points[n - 1]);

    double total = 0.0;
    for (int e = 0; e < part_mesh.Nelem1; ++e) {
      const int* nodes = &part_mesh.ele_node[m.npe * e];
      const std::vector<int>& f = file.elements[e];
      // The same corners, the second and third swapped.
      ASSERT_EQ(nodes[0], f[0]);
      // File corners 1 2 3 4 become 1 3 2 4. Exchanging two corners reverses the sign of the
      // volume, which is what makes v below positive.
      ASSERT_EQ(nodes[1], f[2]);
      ASSERT_EQ(nodes[2], f[1]);
      ASSERT_EQ(nodes[3], f[3]);
      const double v = tet_volume(local_node(nodes[0]), local_node(nodes[1]), local_node(nodes[2]),
                                  local_node(nodes[3]));
      ASSERT_GT(v, 0.0) << "element " << e;
      total += v;
      // The npe test in the loop condition skips four-node meshes. Because two corners were
      // exchanged, the edge nodes must be in an order that matches: slot 4 + k has to lie between
      // the corners kEdge[k] of the new order.
      for (int k = 0; m.npe == 10 && k < 6; ++k) {
        const auto a = local_node(nodes[kEdge[k][0]]), b = local_node(nodes[kEdge[k][1]]);
        const std::array<double, 3> mid = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        // The bound is partly absolute and partly relative: with edge_tol 0.02, an edge of length
        // 0.5 allows 0.02 * 1.5 = 0.03.
        ASSERT_LE(distance(local_node(nodes[4 + k]), mid), m.edge_tol * (1.0 + distance(a, b)))
            << "element " << e << " edge node " << 4 + k;
      }
    }
    // The sum reveals elements that are missing or taken twice, which the sign check on single
    // elements cannot.
    EXPECT_NEAR(total, m.volume, m.volume_tol * m.volume);
  }
}

TEST(ReadVol, UnitScaleMultipliesEveryCoordinate) {
  const std::string path = source_path("tests/fixtures/cube_tet10.vol");
  const NetgenSections file = read_sections(path);
  for (double scale : {0.001, 1.0, 25.4}) {
    set_import_part(path, scale);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(read_vol(0));
    // Ends the capture and drops the text. Google Test allows one stdout capture at a time, so the
    // next pass could not start its own otherwise.
    testing::internal::GetCapturedStdout();
    // The expected value is formed by the same multiplication, so exact equality holds even for
    // 0.001, which has no exact binary form.
    for (int n = 1; n <= part_mesh.Nnode1; ++n)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(local_node(n)[c], file.points[n - 1][c] * scale);
  }
}

TEST(ReadVol, SurfaceElementsOfEverySurfaceNumberAreRead) {
  // The cube's surface elements carry surface numbers 1 to 6 and three points each.
  const std::string path = source_path("tests/fixtures/cube_tet4.vol");
  VolFile vol;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(read_vol_file(path.c_str(), vol));
  testing::internal::GetCapturedStdout();
  const NetgenSections file = read_sections(path);
  ASSERT_EQ(static_cast<int>(vol.surface_np.size()), file.surface_count);
  for (std::size_t s = 0; s < vol.surface_np.size(); ++s) {
    ASSERT_EQ(vol.surface_np[s], 3);
    // surface_start is an offset into surface_node: with three nodes per triangle, element 2
    // starts at 6.
    ASSERT_EQ(vol.surface_start[s], static_cast<int>(3 * s));
    // Every surface triangle lies in one face of the cube.
    int on_face = 0;
    for (int c = 0; c < 3; ++c) {
      // For each axis and each of its two face positions, the nodes lying there are counted; a
      // triangle with z = 0 at all three nodes adds one for that face. A triangle with an area
      // cannot lie in two faces of a cube, so exactly one match is expected.
      for (double side : {0.0, 1.0}) {
        int count = 0;
        for (int k = 0; k < 3; ++k)
          count += file.points[vol.surface_node[3 * s + k] - 1][c] == side;
        on_face += count == 3;
      }
    }
    EXPECT_EQ(on_face, 1) << "surface element " << s;
  }
}

TEST(ReadVol, MissingFileGivesAnEmptyPart) {
  set_import_part("no/such/mesh.vol", 1.0);
  element_type = ElementType::hexa8;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_vol(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "VOL:FILE OPEN ERROR\n");
  EXPECT_EQ(part_mesh.Nelem1, 0);
  EXPECT_EQ(part_mesh.Nnode1, 0);
  // A failed read must leave element_type as it was before the call.
  EXPECT_EQ(element_type, quarzel::ElementType::hexa8);
}

TEST(ReadVol, PipeOrDeviceGivesAnEmptyPartAtOnce) {
  quarzel_test::ScopedWorkDir dir;
  // No writer ever opens this FIFO, so a reader that opened it without checking the file type
  // would hang the test, not merely fail it.
  ASSERT_EQ(mkfifo("pipe.vol", 0600), 0);
  for (const char* path : {"pipe.vol", "/dev/zero"}) {
    set_import_part(path, 1.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_vol(0));
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        std::string("VOL:ERROR: ") + path +
            ": not a regular file (a folder, pipe or device); it is not read\nFILE OPEN ERROR\n");
    EXPECT_EQ(part_mesh.Nelem1, 0);
  }
}

// ---- damaged copies of a real mesh -------------------------------------------------------

std::string joined(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// The fixture with line `index` replaced by `text`.
std::string with_line(std::vector<std::string> lines, int index, const std::string& text) {
  // The lines came in by value, so the caller's fixture stays whole for the next case.
  lines[index] = text;
  return joined(lines, lines.size());
}

void expect_rejected(const std::string& text, const std::string& what) {
  SCOPED_TRACE(what);
  std::ofstream("damaged.vol", std::ios::binary) << text;
  set_import_part("damaged.vol", 1.0);
  element_type = ElementType::hexa8;
  testing::internal::CaptureStdout();
  const bool ok = read_vol(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("damaged.vol: "), std::string::npos) << out;
  EXPECT_NE(out.find("FILE CLOSE !!\n"), std::string::npos) << out;
  EXPECT_EQ(part_mesh.Nelem1, 0);
  EXPECT_EQ(part_mesh.Nnode1, 0);
  EXPECT_TRUE(part_mesh.ele_node.empty());
  EXPECT_TRUE(part_mesh.node_xyz.empty());
  // This must hold even where the volume elements were read in full and the error comes later, as
  // with a bad coordinate in the points section.
  EXPECT_EQ(element_type, quarzel::ElementType::hexa8);
}

TEST(ReadVol, CopyWithWindowsLineEndsReadsTheSame) {
  quarzel_test::ScopedWorkDir dir;
  const std::string path = source_path("tests/fixtures/cube_tet10.vol");
  std::string crlf;
  for (const std::string& line : file_lines(path)) crlf += line + "\r\n";
  std::ofstream("crlf.vol", std::ios::binary) << crlf;
  testing::internal::CaptureStdout();
  set_import_part(path, 1.0);
  ASSERT_TRUE(read_vol(0));
  // A copy is needed because the second read_vol overwrites the global mesh.
  const PartMesh original = part_mesh;
  set_import_part("crlf.vol", 1.0);
  ASSERT_TRUE(read_vol(0));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(part_mesh.ele_node, original.ele_node);
  EXPECT_EQ(part_mesh.node_xyz, original.node_xyz);
}

TEST(ReadVol, EveryTruncatedCopyIsRejected) {
  quarzel_test::ScopedWorkDir dir;
  for (const char* fixture : {"tests/fixtures/cube_tet4.vol", "tests/fixtures/cube_tet10.vol"}) {
    const std::vector<std::string> lines = file_lines(source_path(fixture));
    // Index of the last coordinate row. With the keyword at index p and n points, the rows run
    // from p + 2 to p + 1 + n: p = 100 and n = 8 give 109. A cut there removes that row, so each
    // copy tried below lacks at least one whole point.
    const int last_point =
        line_of(lines, "points") + 1 + std::stoi(lines[line_of(lines, "points") + 1]);
    for (int cut = 0; cut <= last_point; ++cut) {
      expect_rejected(joined(lines, cut),
                      std::string(fixture) + " cut before line " + std::to_string(cut + 1));
      if (cut < last_point)
        expect_rejected(joined(lines, cut) + lines[cut].substr(0, lines[cut].size() / 2),
                        std::string(fixture) + " cut inside line " + std::to_string(cut + 1));
    }
  }
}

TEST(ReadVol, CorruptedCopiesAreRejected) {
  quarzel_test::ScopedWorkDir dir;
  const std::vector<std::string> l = file_lines(source_path("tests/fixtures/cube_tet4.vol"));
  // All four indexes point at count lines: the keyword is one line before and the first row one
  // line after.
  const int surf = line_of(l, "surfaceelements") + 1;  // the count lines
  const int vol = line_of(l, "volumeelements") + 1;
  const int edge = line_of(l, "edgesegmentsgi2") + 1;
  const int pts = line_of(l, "points") + 1;
  const int surfaces = std::stoi(l[surf]), elements = std::stoi(l[vol]), points = std::stoi(l[pts]);
  const std::string first_element = l[vol + 1];
  std::vector<std::string> tokens;
  std::istringstream row(first_element);
  for (std::string t; row >> t;) tokens.push_back(t);
  // Rewrites the first volume row with one token changed. Index 0 is the material, 1 the node
  // count and 2 to 5 the corners, so element_with(4, ...) changes the third corner.
  auto element_with = [&](int index, const std::string& value) {
    std::vector<std::string> t = tokens;
    t[index] = value;
    std::string text;
    for (const std::string& s : t) text += s + " ";
    return with_line(l, vol + 1, text);
  };
  // A count one short leaves a row where the next keyword should be, and a count one over takes
  // that keyword for a row. Valid node numbers run from 1 to points, so 0 and points + 1 are the
  // nearest wrong ones. The huge counts promise far more rows than the file holds; 2147483647 is
  // the largest 32-bit int, so three times it would overflow one.
  const struct {
    std::string text;
    const char* what;
  } cases[] = {
      {"", "empty file"},
      {std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe", 10), "binary bytes"},
      {with_line(l, 0, "mesh2d"), "not a 3D mesh file"},
      {with_line(l, 2, "2"), "dimension 2"},
      {with_line(l, surf, "2000000000"), "huge surface element count"},
      {with_line(l, surf, std::to_string(surfaces - 1)), "surface count one short"},
      {with_line(l, surf, std::to_string(surfaces + 1)), "surface count one over"},
      {with_line(l, surf, "-3"), "negative surface count"},
      {with_line(l, surf + 1, " 1 1 1 0 999999 1 2 3"), "garbage surface point count"},
      {with_line(l, surf + 1, " 1 1 1 0 3 1 2 99"), "surface node beyond the points"},
      {with_line(l, vol, "999999999"), "huge volume element count"},
      {with_line(l, vol, "-5"), "negative volume element count"},
      {with_line(l, vol, "0"), "no volume elements"},
      {with_line(l, vol, std::to_string(elements - 1)), "volume count one short"},
      {with_line(l, vol, std::to_string(elements + 1)), "volume count one over"},
      {element_with(1, "5"), "pyramid node count"},
      {element_with(1, "10"), "a 10-node element among 4-node ones"},
      {element_with(2, "0"), "node number 0"},
      {element_with(3, "-2"), "negative node number"},
      {element_with(4, std::to_string(points + 1)), "node number beyond the points"},
      {element_with(5, "x7"), "node number that is no integer"},
      {element_with(5, "3.5"), "node number with a fraction"},
      {element_with(5, "99999999999"), "node number beyond int"},
      {with_line(l, vol - 1, "volumeelement"), "misspelt section keyword"},
      {with_line(l, edge, "1000"), "edge count the data does not follow"},
      {with_line(l, edge, "-1"), "negative edge count"},
      {with_line(l, pts, std::to_string(points - 1)), "fewer points than the elements use"},
      {with_line(l, pts, std::to_string(points + 100)), "more points than the file holds"},
      {with_line(l, pts, "2147483647"), "huge point count"},
      {with_line(l, pts + 1, "0 0 abc"), "coordinate that is no number"},
      {with_line(l, pts + 1, "0 nan 0"), "coordinate nan"},
      {with_line(l, pts + 1, "0 0 inf"), "coordinate inf"},
  };
  for (const auto& c : cases) expect_rejected(c.text, c.what);
}

TEST(ReadVol, BundledCylinderModelLoadsAsTenNodeTetrahedra) {
  quarzel_test::reset_store();
  quarzel_test::InSourceTree here;
  // The path is relative, so this has to come after the source-tree object above is created.
  const NetgenSections file = read_sections("data/cylinder_r10_l100_tet10.vol");
  std::strcpy(model_file_name, "data/vol_cylinder.txt");
  testing::internal::CaptureStdout();
  load_model();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(element_type, quarzel::ElementType::tetra10) << out;
  ASSERT_EQ(element_num, static_cast<int>(file.elements.size()));
  ASSERT_EQ(point_num, static_cast<int>(file.points.size()));
  ASSERT_EQ(ele_node.size(), 10u * element_num);
  // Millimetres read with the unit word "mm": radius 0.01 m, length 0.1 m.
  // Every node lies inside the cylinder, the box touches it within the wall's facets.
  for (int n = 0; n < point_num; ++n) {
    const double* x = &node_xyz[3 * n];
    ASSERT_LE(std::hypot(x[0], x[1]), 0.01 * (1 + 1e-12)) << n;
    ASSERT_TRUE(x[2] >= 0.0 && x[2] <= 0.1 * (1 + 1e-15)) << n;
  }
  const double box[6] = {-0.01, -0.01, 0.0, 0.01, 0.01, 0.1};
  // k % 3 == 2 picks z (k = 2 and 5), where the flat ends are met to rounding; in x and y the
  // curved wall is touched by single nodes, hence the wider 1e-6.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(size_info[k], box[k], k % 3 == 2 ? 1e-15 : 1e-6) << k;
  double total = 0.0;
  // The same lookup from 1 as in local_node, but in the store's node_xyz, which load_model fills.
  auto node = [](int n) {
    return std::array<double, 3>{node_xyz[3 * (n - 1)], node_xyz[3 * (n - 1) + 1],
                                 node_xyz[3 * (n - 1) + 2]};
  };
  for (int e = 0; e < element_num; ++e) {
    const int* n = &ele_node[10 * e];
    const double v = tet_volume(node(n[0]), node(n[1]), node(n[2]), node(n[3]));
    ASSERT_GT(v, 0.0) << "element " << e;
    total += v;
  }
  // Straight-sided tetrahedra inscribed in the curved wall: a little less than pi r^2 L.
  EXPECT_NEAR(total, M_PI * 1e-4 * 0.1, 0.03 * M_PI * 1e-5);
  // pi r^2 L is about 3.1416e-5 cubic metres. The check above allows 3 % either way, and this one
  // rules out the upper side.
  EXPECT_LT(total, M_PI * 1e-4 * 0.1);
}

}  // namespace

namespace {

// A mesh part that cannot be read gives no elements: the load stops, naming the part, and the
// store keeps the empty model (once the model loaded without the part, and runs succeeded).
TEST(ReadVol, ModelLoadStopsAtAnUnreadableMeshPart) {
  quarzel_test::ScopedWorkDir dir;
  const std::vector<std::string> vol = file_lines(source_path("tests/fixtures/cube_tet4.vol"));
  std::ofstream("short.vol") << joined(vol, vol.size() / 2);
  // The text stops inside the second vertex, so the error is expected to name facet 1.
  std::ofstream("bad.stl") << "solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0\n";
  const struct {
    const char* type;
    const char* file;
    const char* message;
  } cases[] = {
      {"VOL", "missing.vol", "FILE OPEN ERROR\n"},
      {"VOL", "short.vol", "short.vol: the file ends"},
      {"STL", "missing.stl", "FILE OPEN ERROR\n"},
      {"STL", "bad.stl", "bad.stl: the file ends in facet 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The second part, blk, needs no mesh file, so a load that merely skipped the imported part
    // would leave elements and fail the checks below.
    std::ofstream("model.txt") << "material_info STEEL 7800 2.06e11 0.3 %\npart_info\n"
                               << "imported white STEEL " << c.type << " " << c.file
                               << " m 0 0 0 0 0 0\n"
                               << "blk red STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n%\nEND\n";
    std::strcpy(model_file_name, "model.txt");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load_model());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("part 1 (imported, type ") + c.type + ") gives no elements"),
              std::string::npos)
        << out;
    EXPECT_EQ(element_num, 0);
    // The empty store counts one point, so 1 and not 0 is the value to expect.
    EXPECT_EQ(point_num, 1);
  }
}

}  // namespace

namespace {

// A mesh file whose path, relative or absolute, is longer than 63 characters is opened by its
// whole path (once the path was cut at 63 characters, the file was not found, and the tests
// failed the same way in a checkout whose folder path was about 30 characters long).
TEST(ReadVol, AMeshPathLongerThanSixtyThreeCharactersOpens) {
  quarzel_test::ScopedWorkDir dir;
  // The name has 68 characters, so the shortest path below, with /cube.vol added, has 77.
  const std::string folder = "meshes_in_a_folder_whose_name_alone_runs_well_past_sixty_three_chars";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(source_path("tests/fixtures/cube_tet4.vol"), folder + "/cube.vol");
  std::filesystem::copy_file(source_path("tests/fixtures/cube.stl"), folder + "/cube.stl");
  const std::string absolute = (dir.path() / folder).string();
  for (const std::string& path : {folder + "/cube.vol", absolute + "/cube.vol",
                                  folder + "/cube.stl", absolute + "/cube.stl"}) {
    SCOPED_TRACE(path);
    // Guards the test itself: with a shorter folder name it could pass without trying a long path.
    ASSERT_GT(path.size(), 63u);
    const std::string type = path.substr(path.size() - 3) == "vol" ? "VOL" : "STL";
    std::ofstream("model.txt") << "material_info STEEL 7800 2.06e11 0.3 %\npart_info\n"
                               << "imported white STEEL " << type << " " << path
                               << " m 0 0 0 0 0 0\n%\nEND\n";
    std::strcpy(model_file_name, "model.txt");
    testing::internal::CaptureStdout();
    const bool loaded = load_model();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded) << out;
    EXPECT_GT(element_num, 0) << out;
  }
}

}  // namespace
