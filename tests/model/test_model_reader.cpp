#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model_reader_fixture.h"

namespace quarzel {
namespace {

using quarzel_test::contains;
using quarzel_test::load_model_text;
using quarzel_test::reset_store;

const char* kOneBlock =
    "part_info\n"
    "  blk blue STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0\n"
    "%\n";

class ModelReader : public testing::Test {
 protected:
  void SetUp() override { reset_store(); }
  quarzel_test::ScopedWorkDir dir_;
};

TEST_F(ModelReader, MissingFileLeavesTheStoreAlone) {
  ASSERT_TRUE(load_model_text("a.txt", std::string("mode_num 4 %\n") + kOneBlock + "END\n").ok);
  const int nodes = point_num;
  const auto r = quarzel_test::load_model_file("no/such/model.txt");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.out, "INPUT FILE OPEN ERROR\n");
  EXPECT_EQ(point_num, nodes);
  EXPECT_EQ(mode_num, 4);
  EXPECT_EQ(part_num, 1);
}

// A path that is no regular file (a directory, or a FIFO that would block the open for ever)
// is refused at once with its name, and the loaded model stays.
TEST_F(ModelReader, NonRegularFileIsRefused) {
  ASSERT_TRUE(load_model_text("a.txt", std::string(kOneBlock) + "END\n").ok);
  std::filesystem::create_directory("folder.txt");
  ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
  for (const char* path : {"folder.txt", "pipe.txt", "/dev/zero"}) {
    const auto r = quarzel_test::load_model_file(path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(contains(r.out, std::string("ERROR: ") + path + ": not a regular file")) << r.out;
    EXPECT_TRUE(contains(r.out, "INPUT FILE OPEN ERROR\n")) << r.out;
    EXPECT_EQ(point_num, 8);
    EXPECT_EQ(element_num, 1);
  }
}

// A size, origin or angle that evaluates to an infinity or NaN is refused at reading with the
// file, the part, the field and its text; nothing is meshed.
TEST_F(ModelReader, NonFiniteGeometryIsRefused) {
  struct Case {
    const char* record;
    const char* message;
  };
  const Case cases[] = {
      {"blk blue STEEL RECT 1/0 1 1 1 1 1 0 0 0 0 0 0",
       "part blk: size 1 \"1/0\" is not a finite number (inf)"},
      {"blk blue STEEL RECT 1 0^(0-1) 1 1 1 1 0 0 0 0 0 0",
       "part blk: size 2 \"0^(0-1)\" is not a finite number"},
      {"blk blue STEEL RECT 1 1 0/0 1 1 1 0 0 0 0 0 0", "part blk: size 3 \"0/0\""},
      {"blk blue STEEL RECT 1 1 1 1 1 1 0 1/0 0 0 0 0", "part blk: origin y \"1/0\""},
      {"blk blue STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0/0", "part blk: Euler angle 3 \"0/0\""},
      {"pipe red STEEL HOLLOWCYLI 1 0.1 1/0 1 1 1 0 0 0 0 0 0", "part pipe: size 3 \"1/0\""},
  };
  for (const Case& c : cases) {
    const auto r = load_model_text("m.txt", std::string("part_info\n  ") + c.record + "\n%\nEND\n");
    EXPECT_FALSE(r.ok) << c.record;
    EXPECT_TRUE(contains(r.out, std::string("ERROR: m.txt: ") + c.message)) << r.out;
    EXPECT_TRUE(contains(r.out, "ERROR: m.txt: the model is not meshed\n")) << r.out;
    EXPECT_EQ(element_num, 0) << c.record;
  }
  EXPECT_TRUE(load_model_text("m.txt", std::string(kOneBlock) + "END\n").ok);
}

// A number of a support, load, rigid-element or material record that is not finite refuses the
// model, naming the record and the field (once an infinite load box was analysed, and written to
// a result file its own reader refused).
TEST_F(ModelReader, NonFiniteRecordNumbersAreRefused) {
  struct Case {
    const char* sections;
    const char* message;
  };
  const Case cases[] = {
      {"boundary_condition\n  base xy area -1 2 -1 2 0 1/0\n%\n",
       "boundary_condition record 1 (base): bound z max \"1/0\" is not a finite number (inf)"},
      {"apply_force\n  top area x 1 -1 2 -1 0^(0-1) 1 1\n%\n",
       "apply_force record 1 (top): bound y max \"0^(0-1)\" is not a finite number"},
      {"apply_force\n  tip node z 0/0 1 1 1\n%\n",
       "apply_force record 1 (tip): magnitude \"0/0\" is not a finite number"},
      {"apply_force\n  tip node z 1 1 1/0 1\n%\n",
       "apply_force record 1 (tip): point y \"1/0\" is not a finite number"},
      {"rigid_element\n  cap 0 0 1/0 area -1 2 -1 2 1 1\n%\n",
       "rigid_element record 1 (cap): point z \"1/0\" is not a finite number"},
      {"rigid_element\n  cap 0 0 1 area -1 2 -1 2 1 1\n%\nrigid_force\n  t cap rz 1/0\n%\n",
       "rigid_force record 1 (t): value \"1/0\" is not a finite number"},
      {"material_info\n  STEEL 1/0 2e11 0.3\n%\n",
       "material_info record 1 (STEEL): density is inf, not a finite number"},
  };
  for (const Case& c : cases) {
    const auto r = load_model_text("m.txt", std::string(c.sections) + kOneBlock + "END\n");
    EXPECT_FALSE(r.ok) << c.sections;
    EXPECT_TRUE(contains(r.out, std::string("ERROR: m.txt: ") + c.message)) << r.out;
    EXPECT_TRUE(contains(r.out, "ERROR: m.txt: the model is not loaded\n")) << r.out;
    reset_store();
  }
  EXPECT_TRUE(load_model_text("m.txt", std::string(kOneBlock) + "END\n").ok);
}

// A mesh file's unit of 0 collapses the part to a point and a negative one mirrors it: refused
// (once a CAD part with the unit 0 ended the process in the mesher).
TEST_F(ModelReader, MeshFileUnitMustBePositive) {
  for (const char* unit : {"0", "-1", "0*mm"}) {
    const auto r = load_model_text("m.txt", std::string("part_info\n  c white STEEL STL ") +
                                                QUARZEL_SOURCE_DIR + "/data/cube_20mm.stl " + unit +
                                                " 0 0 0 0 0 0\n%\nEND\n");
    EXPECT_FALSE(r.ok) << unit;
    EXPECT_TRUE(contains(r.out, std::string("ERROR: m.txt: part c: unit \"") + unit +
                                    "\" is not a positive length factor"))
        << r.out;
  }
}

// Keywords are prefixes tested in table order; a word that merely contains one is free text.
TEST_F(ModelReader, KeywordsArePrefixes) {
  const auto r = load_model_text("m.txt",
                                 "Xmaterial_info this is free text %comment\n"
                                 "material_infoX ALU 2700 7e10 0.33 %\n"
                                 "ENDING\n"
                                 "material_info NEVER 1 1 0.1 %\n");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(
      contains(r.out, "Xmaterial_info\nthis\nis\nfree\ntext\n%comment\nstr=material_infoX\n"));
  EXPECT_TRUE(contains(r.out, "ENDING\nMATERIAL DATA FILE CLOSE !!\n"));
  ASSERT_EQ(material_num, 1);
  EXPECT_STREQ(material[0].name, "ALU");
  EXPECT_DOUBLE_EQ(material[0].E, 7e10);
  EXPECT_FALSE(contains(r.out, "WARNING"));
}

// mode_num, step_num and iteration read an integer and drop the token after it, whatever it is.
TEST_F(ModelReader, CountKeywordsSwallowTheNextToken) {
  struct Case {
    const char* text;
    int mode_num, iteration, part_num;
    const char* echo;
  };
  const Case cases[] = {
      {"mode_num 5 %\n", 5, 100, 1, "str=mode_num\n5\nstr=part_info"},
      {"step_num 7 anything\n", 7, 100, 1, "str=step_num\n7\nstr=part_info"},
      {"iteration 30 %\n", 1, 30, 1, "str=iteration\n30\nstr=part_info"},
      {"mode_num 5\n", 5, 100, 0,
       "str=mode_num\n5\nblk\nblue\n"},  // the part_info keyword is the dropped token
      {"mode_num five\n", 1, 100, 1,
       "\"five\" is not an integer of at least 1; the value stays "
       "1\n1\nstr=part_info"},  // not an integer: it is the dropped token, the value
                                // stays
      {"mode_num 0 %\n", 1, 100, 1,
       "\"0\" is not an integer of at least 1"},  // no result sets at all is refused
  };
  for (const Case& c : cases) {
    reset_store();
    const auto r = load_model_text("c.txt", std::string(c.text) + kOneBlock + "END\n");
    EXPECT_EQ(r.out.find("INPUT FILE OPEN !!\nstr="), 0u) << r.out;
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(mode_num, c.mode_num) << c.text;
    EXPECT_EQ(iteration, c.iteration) << c.text;
    EXPECT_EQ(part_num, c.part_num) << c.text << r.out;
    EXPECT_EQ(mode_vec.size(), static_cast<std::size_t>(3 * point_num * mode_num)) << c.text;
    EXPECT_TRUE(contains(r.out, c.echo)) << r.out;
  }
}

TEST_F(ModelReader, ParametersSeeOnlyTheOnesAboveThem) {
  const auto r = load_model_text("p.txt",
                                 "parameter a 2 b a*3 c c+1 d e*2 e 5 %\n"
                                 "mode_num 1 %\nEND\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(param_num, 5);
  const double expected[] = {2, 6, 1, 0, 5};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(param[i].value, expected[i]) << param[i].name;
  EXPECT_STREQ(param[1].expr, "a*3");
  EXPECT_TRUE(contains(r.out, "param_num=5\n a:2.000000e+00\n b:6.000000e+00\n"));
  for (const Parameter& p : param) EXPECT_STRNE(p.name, "mm");
}

// Two unit blocks of 2x2x2 elements stacked along z share the 9 nodes of their common face.
TEST_F(ModelReader, TwoBlocksSharingAFaceAreJoined) {
  const auto r = load_model_text("two.txt",
                                 "part_info\n"
                                 "  lower red STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n"
                                 "  upper blue STEEL RECT 1 1 1 2 2 2 0 0 1 0 0 0\n"
                                 "%\nEND\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(element_num, 16);
  EXPECT_EQ(point_num, 27 + 27 - 9);
  EXPECT_EQ(fn, 3 * point_num);
  EXPECT_TRUE(contains(r.out, "match_node_num=9\n"));
  // The closing steps of a load, in order.
  std::size_t at = 0;
  for (const char* line :
       {"INPUT FILE OPEN !!\n", "END\nMATERIAL DATA FILE CLOSE !!\n", "\nelement_num=16,",
        "PART_O\n", "fem_node_n_dir\nelement_type=0\nNormal direction\nforce_point\n",
        "max_length=2.000000e+00\n"}) {
    at = r.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_TRUE(contains(r.out, "element_num=16,point_num=45,fn=135\n"));
  EXPECT_DOUBLE_EQ(max_length, 2.0);
  const double box[6] = {0, 0, 0, 1, 1, 2};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(size_info[k], box[k]);
  // The four bottom elements of the upper block each use four nodes of the lower block.
  int shared_uses = 0;
  for (int e = 8; e < 16; ++e)
    for (int k = 0; k < 8; ++k) shared_uses += ele_node[8 * e + k] <= 27 ? 1 : 0;
  EXPECT_EQ(shared_uses, 4 * 4);
}

// A section the new file lacks keeps the previous model's table; one it has replaces it whole.
TEST_F(ModelReader, AbsentSectionsKeepTheirTablesPresentOnesReplaceThem) {
  ASSERT_TRUE(load_model_text("first.txt",
                              "material_info ALU 2700 7e10 0.33 CU 8900 1.2e11 0.34 %\n"
                              "parameter w 2 %\n"
                              "mode_num 3 %\niteration 12 %\n"
                              "part_info blk red ALU RECT w 1 1 1 1 1 0 0 0 0 0 0 %\n"
                              "boundary_condition base xy inf 0 0 0 0 0 0 %\n"
                              "apply_force push node z -10 2 1 1 %\n"
                              "rigid_element top 0 0 1 area 0 1 0 1 1 1 %\n"
                              "END\n")
                  .ok);
  ASSERT_EQ(material_num, 2);
  ASSERT_EQ(force_num, 1);
  EXPECT_EQ(force[0].node, 7);  // node 8 of the block lies at (2, 1, 1)
  const auto r = load_model_text("second.txt", "material_info STEEL2 7850 2.1e11 0.3 %\nEND\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(material_num, 1);
  EXPECT_STREQ(material[0].name, "STEEL2");
  EXPECT_EQ(param_num, 1);
  EXPECT_STREQ(param[0].name, "w");
  EXPECT_EQ(mode_num, 3);
  EXPECT_EQ(iteration, 12);
  EXPECT_EQ(part_num, 1);
  EXPECT_EQ(element_num, 1);
  EXPECT_EQ(bc_num, 1);
  EXPECT_EQ(force_num, 1);
  EXPECT_EQ(rigid_element_num, 1);
  EXPECT_EQ(mode_vec.size(), static_cast<std::size_t>(3 * 8 * 3));
  // The kept part names ALU, which the new material table no longer has.
  EXPECT_EQ(part[0].material_id, 0);
  EXPECT_TRUE(contains(r.out, "second.txt: part 0 (blk) names the material \"ALU\""));
  // Each kept table is announced once; the replaced one and the empty ones are not.
  for (const char* section :
       {"parameter", "part_info", "boundary_condition", "apply_force", "rigid_element"}) {
    const std::string line = std::string("WARNING: second.txt: ") + section +
                             ": 1 record kept from the previous model (the file has no " + section +
                             " section)\n";
    EXPECT_TRUE(contains(r.out, line)) << line;
  }
  EXPECT_FALSE(contains(r.out, "material_info: "));
  EXPECT_FALSE(contains(r.out, "rigid_force: "));
  const auto again = load_model_text("first.txt",
                                     "material_info ALU 2700 7e10 0.33 %\n"
                                     "parameter %\npart_info %\nboundary_condition %\n"
                                     "apply_force %\nrigid_element %\nEND\n");
  EXPECT_FALSE(contains(again.out, "kept from the previous model"));
}

// A material_info section without a stored record (none at all, or only a short one) keeps
// the table before it, so parts never index a material that does not exist.
TEST_F(ModelReader, MaterialSectionWithoutRecordsKeepsThePreviousTable) {
  struct Case {
    const char* before;  // loaded first ("" keeps the start-up table)
    const char* section;
    std::vector<const char*> names;
  };
  const Case cases[] = {
      {"", "material_info %\n", {"STEEL"}},
      {"", "material_info A 1 2 % B 1 2 0.3 %\n", {"STEEL"}},
      {"material_info ALU 2700 7e10 0.33 CU 8900 1.2e11 0.34 %\nEND\n",
       "material_info %\n",
       {"ALU", "CU"}},
  };
  for (const Case& c : cases) {
    reset_store();
    if (*c.before) {
      ASSERT_TRUE(load_model_text("before.txt", c.before).ok);
    }
    const std::string part_material = c.names.back();
    const auto r =
        load_model_text("empty.txt", std::string(c.section) + "part_info blk red " + part_material +
                                         " RECT 1 1 1 1 1 1 0 0 0 0 0 0 %\nEND\n");
    ASSERT_TRUE(r.ok) << c.section;
    ASSERT_EQ(material_num, static_cast<int>(c.names.size())) << c.section;
    ASSERT_EQ(material.size(), c.names.size()) << c.section;
    for (std::size_t m = 0; m < c.names.size(); ++m) EXPECT_STREQ(material[m].name, c.names[m]);
    EXPECT_TRUE(contains(r.out,
                         "WARNING: empty.txt: the material_info section defines no material; the "
                         "previous " +
                             std::to_string(c.names.size()) +
                             " material(s) are kept\n"
                             "material_num=" +
                             std::to_string(c.names.size()) + "\n"))
        << r.out;
    ASSERT_EQ(part_num, 1);
    EXPECT_EQ(part[0].material_id, static_cast<int>(c.names.size()) - 1) << c.section;
    EXPECT_FALSE(contains(r.out, "names the material")) << r.out;
  }
}

TEST_F(ModelReader, UnknownColourMakesThePartWhite) {
  ASSERT_TRUE(load_model_text(
                  "c.txt", "part_info blk chartreuse STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 %\nEND\n")
                  .ok);
  ASSERT_EQ(part_num, 1);
  EXPECT_STREQ(part[0].color, "white");
  for (double c : part[0].color_rgb) EXPECT_EQ(c, 1.0);
}

// The one-element block at the origin: its corners point out of the three faces they lie on.
TEST_F(ModelReader, OneHexahedronNormalsAfterLoading) {
  ASSERT_TRUE(load_model_text("one.txt", std::string(kOneBlock) + "END\n").ok);
  ASSERT_EQ(point_num, 8);
  ASSERT_EQ(node_n_dir.size(), 24u);
  for (int n = 0; n < 8; ++n) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(node_n_dir[3 * n + c], node_xyz[3 * n + c] < 0.5 ? -1.0 : 1.0) << n;
    }
  }
}

// A part whose divisions give no elements stops the load: the store keeps one node and no part.
TEST_F(ModelReader, APartWithoutElementsStopsTheLoadAndKeepsOneNode) {
  const auto r = load_model_text(
      "empty.txt", "mode_num 4 %\npart_info blk red STEEL RECT 1 1 1 0 1 1 0 0 0 0 0 0 %\nEND\n");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(contains(r.out,
                       "ERROR: empty.txt: part 1 (blk, type RECT) gives no elements: its "
                       "type is unknown or its divisions 0 1 1 0 0 0 give none"))
      << r.out;
  EXPECT_EQ(element_num, 0);
  EXPECT_EQ(point_num, 1);
  EXPECT_EQ(fn, 3);
  EXPECT_EQ(node_xyz.size(), 3u);
  EXPECT_EQ(part_num, 0);
}

TEST_F(ModelReader, FreshResultArraysAreZero) {
  ASSERT_TRUE(load_model_text("r.txt", std::string("mode_num 6 %\n") + kOneBlock + "END\n").ok);
  EXPECT_EQ(mode_vec, std::vector<double>(6 * 24, 0.0));
  EXPECT_EQ(n_freq, std::vector<double>(6, 0.0));
  EXPECT_EQ(mode_order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

bool has_line(const std::string& text, const std::string& line) {
  return contains("\n" + text, "\n" + line + "\n");
}

// A part the reader or a mesher cannot build is reported on a line of its own, after the echo
// line it concerns, which stays as it is; a part without elements then stops the load, naming
// the part (once a model loaded with the part missing and every run reported success).
TEST_F(ModelReader, PartWarningsStandOnTheirOwnLines) {
  struct Case {
    const char* record;
    const char* echo;
    const char* warning;
  };
  const Case cases[] = {
      {"p pink STEEL FOO 1 1 1 2 2 2 0 0 0 0 0 0", "p, pink, STEEL, FOO, part_type_id=0",
       "WARNING: w.txt: part p: unknown part type FOO; it is read as a RECT record and gets no "
       "elements"},
      {"b red STEEL RECT 1 1 1 2000 2000 2000 0 0 0 0 0 0", "RECT:Nelem1=0, Nnode1=0",
       "WARNING: w.txt: part b (RECT): the divisions give too many nodes or elements; the part "
       "gets no elements"},
      {"c red STEEL CYLI 1 1 40000 40000 0 0 0 0 0 0",
       "CYLI:dr=40000,dl=40000,R=1.000000e+00,L=1.000000e+00",
       "WARNING: w.txt: part c (CYLI): the divisions give too many nodes or elements; the part "
       "gets no elements"},
      // Divisions at the largest int: rounding db up to even must not wrap it to a small value.
      {"h red STEEL HOLLOWRECT 4 4 1 10 2147483647 4 1 10 0 0 0 0 0 0",
       "h, red, STEEL, HOLLOWRECT, part_type_id=3",
       "WARNING: w.txt: part h (HOLLOWRECT): the divisions give too many nodes or elements; the "
       "part gets no elements"},
      {"p red STEEL HOLLOWCYLI 2 1 10 8 1e308 20 0 0 0 0 0 0",
       "p, red, STEEL, HOLLOWCYLI, part_type_id=4",
       "WARNING: w.txt: part p (HOLLOWCYLI): the divisions give too many nodes or elements; the "
       "part gets no elements"},
  };
  for (const Case& c : cases) {
    reset_store();
    const auto r = load_model_text("w.txt", std::string("part_info\n") + c.record + "\n%\nEND\n");
    EXPECT_FALSE(r.ok) << c.record;
    EXPECT_EQ(element_num, 0) << c.record;
    EXPECT_TRUE(has_line(r.out, c.echo)) << r.out;
    EXPECT_TRUE(has_line(r.out, c.warning)) << r.out;
    EXPECT_TRUE(contains(r.out, "ERROR: w.txt: part 1 (" + std::string(c.record, 1) + ", type "))
        << r.out;
    EXPECT_TRUE(contains(r.out, ") gives no elements: ")) << r.out;
  }
}

// Loads text that cannot fit in memory, then a small model; returns what went wrong (empty
// when the failed load left the start-up model and the small model loaded after it).
std::string load_too_large_then_small(const std::string& text) {
  std::string found;
  const auto r = load_model_text("huge.txt", text);
  if (r.ok) found += "the load succeeded; ";
  if (!contains(r.out, "ERROR: huge.txt: ")) found += "no message; ";
  if (point_num != 1 || element_num != 0 || fn != 3 || part_num != 0 || mode_num != 1 ||
      node_xyz != std::vector<double>(3, 0.0) || !ele_node.empty() || mode_vec.size() != 3 ||
      n_freq.size() != 1 || node_n_dir.size() != 3 || !p_ele_part_id.empty())
    found += "the store is not the start-up model; ";
  if (!load_model_text("small.txt", std::string(kOneBlock) + "END\n").ok || point_num != 8)
    found += "a small model does not load after it; ";
  return found;
}

// Runs load_too_large_then_small in a child process whose address space is capped at 4 GB, so
// that the huge allocation fails at once.
std::string load_under_memory_cap(const std::string& text) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const rlimit cap = {4000000000ULL, 4000000000ULL};
    setrlimit(RLIMIT_AS, &cap);
    std::string found;
    // An exception must end the child here, not in the test runner's handler.
    try {
      found = load_too_large_then_small(text);
    } catch (...) {
      found = "an exception escaped the load";
    }
    const ssize_t written = write(pipe_ends[1], found.data(), found.size());
    _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string found;
  char buf[256];
  for (ssize_t n; (n = read(pipe_ends[0], buf, sizeof buf)) > 0;) found.append(buf, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) found += "the child did not exit cleanly";
  return found;
}

TEST_F(ModelReader, ALoadThatRunsOutOfMemoryLeavesTheStartUpModel) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the cap";
#endif
  const char* texts[] = {
      "part_info\nb red STEEL RECT 1 1 1 600 600 600 0 0 0 0 0 0\n%\nEND\n",
      "mode_num 2000000000 %\npart_info\nb red STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n%\n"
      "END\n",
  };
  for (const char* text : texts) EXPECT_EQ(load_under_memory_cap(text), "") << text;
}

// The end of the file counts as END, also inside a section, where the incomplete record is
// dropped and the complete ones are kept.
TEST_F(ModelReader, EndOfFileActsAsEnd) {
  struct Case {
    const char* text;
    int material_num;
    const char* warning;
  };
  const Case cases[] = {
      {"material_info A 1 2 0.3 %\n", 1, "cut.txt: the file ends without END"},
      {"material_info A 1 2 0.3 B 1 2\n", 1,
       "cut.txt: the file ends inside the material_info section"},
      {"material_info A 1 2 0.3\n", 1, "cut.txt: the file ends inside the material_info section"},
      {"", 1, "cut.txt: the file ends without END"},
  };
  for (const Case& c : cases) {
    reset_store();
    const auto r = load_model_text("cut.txt", c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(material_num, c.material_num) << c.text;
    EXPECT_TRUE(contains(r.out, c.warning)) << r.out;
    EXPECT_EQ(point_num, 1);
  }
  reset_store();
  const auto r = load_model_text("cut.txt", "part_info blk red STEEL RECT 1 1 1 1 1 1 0 0 0\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(part_num, 0);
  EXPECT_TRUE(contains(r.out, "cut.txt: the file ends inside the part_info section")) << r.out;
}

}  // namespace
}  // namespace quarzel
