/*
 * Text for a part section goes through read_part_section into a flat vector of tokens, and
 * create_PART turns those tokens into the global table part with its count part_num. load_parts
 * runs both steps in that order and hands back what they print, so tests can check the table, the
 * tokens and the console text of one load. Material words are looked up in the global material
 * table, which therefore has to be filled before a load. Some tests go on to mesh_parts, which
 * works on the table left by the last load and leaves its result in element_num and point_num. The
 * rotation tests use none of this shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/euler_rotate.h"
#include "model/mesh_parts.h"
#include "model/model_store.h"
#include "model/part_creation.h"

namespace quarzel {
namespace {

// Replaces the whole material table, so nothing from an earlier test remains, and gives each entry
// its own index as id. The names are copied with strcpy and must fit the name array of Material.
void set_materials(const std::vector<const char*>& names) {
  material.assign(names.size(), Material{});
  for (size_t m = 0; m < names.size(); ++m) {
    material[m].id = static_cast<int>(m);
    std::strcpy(material[m].name, names[m]);
  }
  material_num = static_cast<int>(names.size());
}

// Reads a part section from text (its records and the closing "%"), builds the part table and
// returns the console output of both steps.
std::string load_parts(const std::string& text, std::vector<std::string>* stored = nullptr) {
  ModelInput input;
  // This name comes back in error messages; the test of cut records looks for "ERROR: parts.txt:
  // ...".
  input.file_name = "parts.txt";
  input.cursor.text = text;
  std::vector<std::string> tokens;
  testing::internal::CaptureStdout();
  // Both steps run inside one capture, so the returned text holds the reader's echo first and the
  // listing of create_PART after it.
  read_part_section(input, tokens);
  create_PART(tokens);
  if (stored) *stored = tokens;
  return testing::internal::GetCapturedStdout();
}

// Meshes whatever the last load_parts left in the part table, so a load has to come first. The log
// is captured to be returned and does not reach the test output.
std::string mesh_parts() {
  testing::internal::CaptureStdout();
  mesh_all_parts();
  return testing::internal::GetCapturedStdout();
}

class PartCreation : public testing::Test {
 protected:
  // STEEL becomes material 0 and ALU material 1, the numbers that the tests compare with
  // material_id.
  void SetUp() override { set_materials({"STEEL", "ALU"}); }
};

TEST_F(PartCreation, RecordsOfBothLengthsKeepTheirOwnTokens) {
  std::vector<std::string> tokens;
  const std::string out = load_parts(
      "a1 red ALU RECT 1 2 3 1 1 1 0 0 0 0 0 0\n"
      "h1 blue STEEL HOLE_CYLI a1 0.5 1 0 0 0 0 0 0\n"
      "a2 lime STEEL RECT 1 1 1 2 2 2 0 0 1 0 0 90\n"
      "%\n",
      &tokens);
  ASSERT_EQ(part_num, 3);
  EXPECT_EQ(part_num_o, 3);
  // Stored records are padded to a fixed layout: the RECT lines have 16 tokens in the text but
  // take 22, and the HOLE_CYLI line has 13 but takes 23, one more for its parent name. The sum,
  // 67, is also the n printed at the end of the section.
  EXPECT_EQ(tokens.size(), 22u + 23u + 22u);
  EXPECT_EQ(part[0].material_id, 1);
  EXPECT_EQ(part[1].part_type, 2000);
  EXPECT_STREQ(part[1].parent, "a1");
  // The parent is named by word in the record and resolved to its place in the part table; a1 is
  // the first record, hence 0.
  EXPECT_EQ(part[1].parent_id, 0);
  EXPECT_EQ(part[1].size[0], 0.5);
  EXPECT_EQ(part[1].size[1], 1.0);
  // This record follows the longer one, so a wrong step between records shows here: read one token
  // late, size[2] would be 2, and read one token early, div[0] would be 1.
  EXPECT_EQ(part[2].size[2], 1.0);
  EXPECT_EQ(part[2].div[0], 2);
  EXPECT_EQ(part[2].origin[2], 1.0);
  EXPECT_EQ(part[2].euler_ang[2], 90.0);
  EXPECT_STREQ(part[2].euler_expr[2], "90");
  EXPECT_STREQ(part[2].unit, "M");
  EXPECT_STREQ(part[2].parent, "NONE");
  EXPECT_EQ(part[2].unit_scale, 1.0);
  EXPECT_EQ(
      out,
      "0\na1, red, ALU, RECT, part_type_id=0\nRECT info\n 1, 2, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0,\n"
      "1\nh1, blue, STEEL, HOLE_CYLI, part_type_id=2000\n a1, 0.5, 1, 0, 0, 0, 0, 0, 0,\n"
      "2\na2, lime, STEEL, RECT, part_type_id=0\nRECT info\n 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 90,\n"
      "3\n%, part_num=3\nn=67\n"
      "create_PART\n"
      "a1: parent=NONE\n size:1.000e+00,2.000e+00,3.000e+00,0.000e+00,0.000e+00,0.000e+00\n"
      "  div:1,1,1,0,0,0\n  origin:0.000e+00,0.000e+00,0.000e+00\n"
      "  euler_ang:0.000e+00,0.000e+00,0.000e+00\n"
      "h1: parent=a1\n size:5.000e-01,1.000e+00,0.000e+00,0.000e+00,0.000e+00,0.000e+00\n"
      "  div:0,0,0,0,0,0\n  origin:0.000e+00,0.000e+00,0.000e+00\n"
      "  euler_ang:0.000e+00,0.000e+00,0.000e+00\n"
      "a2: parent=NONE\n size:1.000e+00,1.000e+00,1.000e+00,0.000e+00,0.000e+00,0.000e+00\n"
      "  div:2,2,2,0,0,0\n  origin:0.000e+00,0.000e+00,1.000e+00\n"
      "  euler_ang:0.000e+00,0.000e+00,9.000e+01\n");
}

TEST_F(PartCreation, HollowRectDivisionsAreEvenAndAtLeastFour) {
  struct Case {
    const char* token;
    int db;  // db and dh after reading
    int dt;  // dt is truncated only
  };
  // The value is evaluated, truncated, raised to the next even number if odd, and never left below
  // 4. "2*3+1" gives 7 and then 8, "7.9" is cut to 7 and also gives 8, while "-3" and "0" end at
  // 4. The third division passes through truncation alone, so it can stay odd, zero or negative.
  const Case cases[] = {{"3", 4, 3}, {"1", 4, 1},     {"0", 4, 0},   {"-3", 4, -3}, {"5", 6, 5},
                        {"6", 6, 6}, {"2*3+1", 8, 7}, {"7.9", 8, 7}, {"4", 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    std::vector<std::string> tokens;
    const std::string t = c.token;
    load_parts("w white STEEL HOLLOWRECT 4 4 0.5 2 " + t + " " + t + " " + t + " 2 0 0 0 0 0 0 %",
               &tokens);
    ASSERT_EQ(part_num, 1);
    EXPECT_EQ(part[0].div[0], c.db);
    EXPECT_EQ(part[0].div[1], c.db);
    EXPECT_EQ(part[0].div[2], c.dt);
    // The corrected number is written back into the token vector as text, so "5" becomes "6" there
    // too. Four leading words and six size slots come before the divisions, which puts the first
    // one at index 10 although this type fills just four sizes.
    EXPECT_EQ(tokens[10], std::to_string(c.db));
    EXPECT_EQ(tokens[12], std::to_string(c.dt));
  }
}

TEST_F(PartCreation, DivisionsOfRectStayExpressionsAndSphereDivisionsAreTruncatedText) {
  std::vector<std::string> tokens;
  load_parts(
      "r white STEEL RECT 1 1 1 1+1 2 2 0 0 0 0 0 0 s white STEEL SPHERE 1 2.9 0 0 0 0 0 0 %",
      &tokens);
  // A RECT division keeps its text "1+1" in the tokens and is evaluated for the table alone,
  // whereas the sphere's "2.9" is already replaced by "2" in the tokens. The sphere is the second
  // record, so its tokens start at 22.
  EXPECT_EQ(tokens[10], "1+1");
  EXPECT_EQ(part[0].div[0], 2);
  EXPECT_EQ(tokens[22 + 10], "2");
  EXPECT_EQ(part[1].div[0], 2);
}

TEST_F(PartCreation, ColourWords) {
  struct Colour {
    const char* word;
    double r, g, b;
    const char* stored;
  };
  // The match is case-sensitive and an unknown word falls back to white, in the stored name as
  // well as in the numbers: "pink" and "Red" both come out as "white".
  const Colour colours[] = {
      {"blue", 0, 0, 1, "blue"},       {"red", 1, 0, 0, "red"},
      {"lime", 0, 1, 0, "lime"},       {"green", 0, 0.5, 0, "green"},
      {"magenta", 1, 0, 1, "magenta"}, {"purple", 0.5, 0, 0.5, "purple"},
      {"orange", 1, 0.5, 0, "orange"}, {"yellow", 1, 1, 0, "yellow"},
      {"brown", 0.5, 0.5, 0, "brown"}, {"cyan", 0, 1, 1, "cyan"},
      {"black", 0, 0, 0, "black"},     {"white", 1, 1, 1, "white"},
      {"gray", 0.5, 0.5, 0.5, "gray"}, {"darkgray", 0.2, 0.2, 0.2, "darkgray"},
      {"pink", 1, 1, 1, "white"},      {"Red", 1, 1, 1, "white"},
  };
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.word);
    load_parts(std::string("p ") + c.word + " STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 %");
    EXPECT_EQ(part[0].color_rgb[0], c.r);
    EXPECT_EQ(part[0].color_rgb[1], c.g);
    EXPECT_EQ(part[0].color_rgb[2], c.b);
    EXPECT_STREQ(part[0].color, c.stored);
  }
}

TEST_F(PartCreation, MaterialLookupTakesTheLastMatchAndFallsBackToMaterialZero) {
  set_materials({"STEEL", "ALU", "STEEL"});
  load_parts("p red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 %");
  // STEEL stands at 0 and at 2; a search that stopped at the first match would give 0.
  EXPECT_EQ(part[0].material_id, 2);
  load_parts("p red COPPER RECT 1 1 1 1 1 1 0 0 0 0 0 0 %");
  EXPECT_EQ(part[0].material_id, 0);
}

TEST_F(PartCreation, MeshFileUnits) {
  struct Unit {
    const char* word;
    double scale;
  };
  // The unit is one of the known words or an expression, so "2*0.25" gives a scale of 0.5. The
  // part keeps the word as it was written, next to the number derived from it.
  const Unit units[] = {{"m", 1.0}, {"M", 1.0}, {"mm", 0.001}, {"MM", 0.001}, {"2*0.25", 0.5}};
  for (const Unit& u : units) {
    SCOPED_TRACE(u.word);
    std::vector<std::string> tokens;
    load_parts(std::string("s gray STEEL STL data/cube.stl ") + u.word + " 1 2 3 0 0 0 %", &tokens);
    ASSERT_EQ(tokens.size(), 22u);
    // For a mesh file the path takes the slot that holds the parent name in a hole record.
    EXPECT_STREQ(part[0].parent, "data/cube.stl");
    EXPECT_STREQ(part[0].unit, u.word);
    EXPECT_EQ(part[0].unit_scale, u.scale);
    EXPECT_EQ(part[0].origin[2], 3.0);
    EXPECT_EQ(part[0].part_type, 12);
  }
}

TEST_F(PartCreation, UnknownTypeWordGivesAnEmptyPart) {
  const std::string out = load_parts("p red STEEL BLOCK 1 1 1 2 2 2 0 0 0 0 0 0 %");
  ASSERT_EQ(part_num, 1);
  // The part stays in the table with type 0, which is also the number of RECT. Its zero sizes and
  // divisions are what tell the two apart, and meshing it yields no elements or nodes.
  EXPECT_EQ(part[0].part_type, 0);
  EXPECT_EQ(part[0].size[0], 0.0);
  EXPECT_EQ(part[0].div[0], 0);
  EXPECT_NE(out.find("unknown part type BLOCK"), std::string::npos);
  mesh_parts();
  EXPECT_EQ(element_num, 0);
  EXPECT_EQ(point_num, 0);
}

TEST_F(PartCreation, InputEndingInsideARecordDropsThatRecord) {
  const std::string out =
      load_parts("a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 b red STEEL RECT 1 1");
  EXPECT_EQ(part_num, 1);
  EXPECT_NE(out.find("part b: the input ends inside the record"), std::string::npos);
}

// A "%" inside a record ends the section there: the short record is reported with the tokens
// it had in the file and dropped, and the records before it are kept.
TEST_F(PartCreation, RecordCutShortByPercentEndsTheSection) {
  struct Case {
    const char* cut;  // the second record, up to its "%"
    int tokens_read;
  };
  // tokens_read counts what stands before the "%". The HOLE_CYLI case lacks a single token, 12 of
  // 13, so a record that is almost complete is dropped as well.
  const Case cases[] = {
      {"b red %", 2},
      {"b red STEEL RECT 1 1 1 2 %", 8},
      {"b red STEEL HOLE_CYLI a 0.5 1 0 0 0 0 0 %", 12},
      {"b red STEEL STL data/cube.stl %", 5},
  };
  for (const Case& c : cases) {
    // The intact record c after the "%" shows that reading stops there; if the reader went on,
    // part_num would be 2.
    const std::string out = load_parts(std::string("a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 ") +
                                       c.cut + " c red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 %");
    EXPECT_EQ(part_num, 1) << c.cut;
    EXPECT_STREQ(part[0].name, "a");
    EXPECT_NE(out.find("ERROR: parts.txt: part_info record 2 (b): a \"%\" follows its first " +
                       std::to_string(c.tokens_read) +
                       " tokens; the record is incomplete and dropped, and the section ends at "
                       "that \"%\"\n"),
              std::string::npos)
        << out;
    // The 22 stored tokens of record a are all that count; what was already read of b must not
    // stay in the vector, where it would shift later records.
    EXPECT_NE(out.find("part_num=1\nn=22\n"), std::string::npos) << out;
  }
}

// Pins down the order of the turns: a[2] about z first, then a[1] about x, then a[0] about z, with
// angles in radians. For {q, q, 0} and the x axis the reverse order would give z, not the expected
// y.
TEST(EulerRotate, QuarterTurnsByHand) {
  const double q = std::acos(0.0);
  struct Case {
    double a[3];
    double v[3];
    double want[3];
  };
  const Case cases[] = {
      {{q, 0, 0}, {1, 0, 0}, {0, 1, 0}},   // about z
      {{0, q, 0}, {0, 1, 0}, {0, 0, 1}},   // about x
      {{0, q, 0}, {0, 0, 1}, {0, -1, 0}},  // about x
      {{0, 0, q}, {1, 0, 0}, {0, 1, 0}},   // about z, applied first
      {{q, q, 0}, {1, 0, 0}, {0, 1, 0}},   // x is kept by Rx, then turned to y
      {{q, q, 0}, {0, 1, 0}, {0, 0, 1}},   // y to z by Rx, z kept by Rz
      {{0, q, q}, {1, 0, 0}, {0, 0, 1}},   // x to y by the last Rz, y to z by Rx
      {{2 * q, 0, 0}, {1, 2, 3}, {-1, -2, 3}},
  };
  for (const Case& c : cases) {
    double v[3] = {c.v[0], c.v[1], c.v[2]};
    euler_rotate(c.a, v);
    // acos(0.0) is pi / 2 rounded to a double, so its cosine is tiny but not zero and an exact
    // comparison would fail.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.want[k], 1e-15);
  }
}

TEST(EulerRotate, EqualsTheProductOfThreeElementaryRotations) {
  std::mt19937 rng(3);
  // The range reaches past a full turn, about 6.28, in both directions, so angles outside one
  // period are covered too.
  std::uniform_real_distribution<double> angle(-7, 7), coord(-5, 5);
  auto rz = [](double a, double* v) {
    const double x = v[0], y = v[1];
    v[0] = std::cos(a) * x - std::sin(a) * y;
    v[1] = std::sin(a) * x + std::cos(a) * y;
  };
  auto rx = [](double a, double* v) {
    const double y = v[1], z = v[2];
    v[1] = std::cos(a) * y - std::sin(a) * z;
    v[2] = std::sin(a) * y + std::cos(a) * z;
  };
  for (int k = 0; k < 50; ++k) {
    const double a[3] = {angle(rng), angle(rng), angle(rng)};
    double v[3] = {coord(rng), coord(rng), coord(rng)};
    double w[3] = {v[0], v[1], v[2]};
    euler_rotate(a, v);
    rz(a[2], w);
    rx(a[1], w);
    rz(a[0], w);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[c], w[c], 1e-12);
  }
}

TEST_F(PartCreation, PrimitivesNeverExceedTheirEstimate) {
  // Each string holds the type word, sizes and divisions; the loop puts name, colour and material
  // before it and six zeros for origin and angles after it.
  const char* records[] = {"RECT 1 1 1 3 4 5",
                           "CYLI 1 2 3 4",
                           "CYLI2RECT 4 1 2 2 3 2",
                           "HOLLOWRECT 4 3 0.5 2 8 6 2 3",
                           "HOLLOWCYLI 2 0.5 1 3 2 2",
                           "TRAPEZOID 2 0.5 1 3 4 3 2 2",
                           "TRIPOLE 3 60 2 1 7 3",
                           "SPHERE 1 3",
                           "ARCH 4 1 2 2 3 2",
                           "HALF_ARCH 4 1 2 2 3 2",
                           "HALF_CYLI 1 2 3 4",
                           "QUART_CYLI 1 2 3 4",
                           "HALF_HOLLOWCYLI 2 0.5 1 3 2 2",
                           "QUART_HOLLOWCYLI 2 0.5 1 3 2 2"};
  for (const char* r : records) {
    SCOPED_TRACE(r);
    load_parts(std::string("p red STEEL ") + r + " 0 0 0 0 0 0 %");
    // The estimates come from the part record alone, before any meshing. They are upper bounds:
    // too high a value passes here, while one that is too low by a single element or node fails.
    const long long elements = estimated_elements(part[0]), nodes = estimated_nodes(part[0]);
    mesh_parts();
    EXPECT_GT(element_num, 0);
    EXPECT_LE(element_num, elements);
    EXPECT_LE(point_num, nodes);
  }
}

}  // namespace
}  // namespace quarzel
