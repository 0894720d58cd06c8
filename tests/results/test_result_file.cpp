/*
 * Writes the result of a loaded model to a text file under log/, reads it back and compares, then
 * feeds the reader damaged files and the writer conditions in which it must fail. Model, results
 * and file names live in global variables, so a test loads a model first, fills results sized by
 * it, writes, alters the store and reads. The result file's name follows from the model file name
 * set by the last load. Expected numbers go through printed() where the file's rounding would
 * change them. The refusal tests take a Snapshot of the store before the read and compare it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/scoped_work_dir.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"
#include "result_text_support.h"
#include "results/result_file.h"

namespace quarzel {
namespace {

using quarzel_test::printed;
using quarzel_test::read_text;

// Two 1 x 1 x 1 blocks of 2 x 1 x 1 elements stacked in z share the face z = 1, which gives 3 x 2
// x 3 = 18 nodes, fn = 54 and 4 elements. The hole is a third part record. Several tests below
// rely on these counts and on the rigid sections being there.
const char* kModel =
    "material_info STEEL 7800 2.06e11 0.3 %\n"
    "part_info\n"
    "  lower red STEEL RECT 1 1 1 2 1 1 0 0 0 0 0 0\n"
    "  upper blue STEEL RECT 1 1 1 2 1 1 0 0 1 0 0 0\n"
    "  hole white STEEL HOLE_CYLI lower 0.1 1 0 0 0 0 0 0\n"
    "%\n"
    "boundary_condition base xy inf 0 0 0 0 0 0 side yz area 0 0 0 1 0 1 %\n"
    "apply_force tip node z -10 1 1 2 top area x 3 0 1 0 1 2 2 %\n"
    "rigid_element R1 0.5 0.5 2 area 0 1 0 1 2 2 %\n"
    "rigid_force F R1 rz 4.5 %\n"
    "END\n";

// Besides loading, this sets model_file_name, from which the next write derives the name of its
// result file. A failed load is recorded with EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value; the test then goes on.
std::string quiet_load(const char* path, const char* text) {
  // The temporary stream is destroyed at the end of the statement, so the text is on disk before
  // the load opens the file.
  std::ofstream(path) << text;
  copy_text(model_file_name, path, "model file name");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(load_model());
  return testing::internal::GetCapturedStdout();
}

bool write_quietly(std::string* out = nullptr) {
  // The capture is ended below even when the caller wants no text: gtest allows one capture of
  // stdout at a time, and one left open would abort the next.
  testing::internal::CaptureStdout();
  const bool ok = write_result_file();
  const std::string text = testing::internal::GetCapturedStdout();
  if (out) *out = text;
  return ok;
}

bool read_from(const std::string& path, std::string* out = nullptr) {
  copy_text(result_file_name, path.c_str(), "result file name");
  // With the flag set the reader takes the name from result_file_name; with 0 it asks for it on
  // stdin, as MissingFileAndConsoleName does.
  result_file_given = 1;
  testing::internal::CaptureStdout();
  const bool ok = read_result_file();
  const std::string text = testing::internal::GetCapturedStdout();
  if (out) *out = text;
  return ok;
}

// Distinct values in every result set, so that a column taken from the wrong set shows.
void fill_results(int sets, const std::vector<int>& order) {
  // The sizes below use fn of the model in the store, so a load has to come before this call and a
  // later load needs a new fill.
  mode_num = sets;
  n_freq.resize(sets);
  mode_vec.resize(static_cast<std::size_t>(fn) * sets);
  for (int m = 0; m < sets; ++m) {
    // More digits than "%e" keeps: set 0 has 10.123456789, which the file holds as 1.012346e+01.
    // Comparisons after a read therefore need printed().
    n_freq[m] = 10.0 * (m + 1) + 0.123456789;
    for (int j = 0; j < fn; ++j)
      mode_vec[static_cast<std::size_t>(m) * fn + j] = (m + 1) * 1000.0 + j / 7.0;
  }
  // Position i of the display shows the stored set order[i], so order has to be a permutation of 0
  // to sets - 1.
  mode_order = order;
}

// Gives a test the start values and the beam model whatever its predecessor left in the global
// store. The defaults come before the load, which would otherwise be overwritten by them.
class ResultFile : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    set_startup_defaults();
    testing::internal::GetCapturedStdout();
    ana_type = AnalysisType::eigen;  // its start value: an earlier test may have left 2, which adds
                                     // the stress table
    quiet_load("beam.txt", kModel);
  }
  // As a member it is constructed before SetUp and destroyed after the test body, so it is in
  // force when beam.txt is written and for the relative paths the tests use.
  quarzel_test::ScopedWorkDir dir_;
};

TEST_F(ResultFile, NameIsTheModelFileNameInLog) {
  struct Case {
    const char* model;
    const char* file;
    const char* console;
  };
  // The folder is cut off in two steps. index is the position of the "/" and n_ that of the last
  // "\" in what remains, or -1. For a/b\c.txt, index 1 leaves b\c.txt and n_ 1 leaves c.txt; for
  // data\sub\m.txt there is no "/", so the search message appears, and n_ is 8. Further dots stay
  // in the name, as beam.v2.txt shows.
  const Case cases[] = {
      {"data/beam.txt", "log/result_beam.txt",
       "index = 4\nfile_name = beam.txt\nn_=-1\nresfile_name:log/result_beam.txt\n"},
      {"beam.v2.txt", "log/result_beam.v2.txt",
       "検索に失敗しました\nn_=-1\nresfile_name:log/result_beam.v2.txt\n"},
      {"data\\sub\\m.txt", "log/result_m.txt",
       "検索に失敗しました\nn_=8\nresfile_name:log/result_m.txt\n"},
      {"a/b\\c.txt", "log/result_c.txt", "index = 1\nfile_name = b\\c.txt\nn_=1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_file_path(c.model), c.file);
    copy_text(model_file_name, c.model, "model file name");
    std::string out;
    ASSERT_TRUE(write_quietly(&out)) << c.model;
    // Position 0 ties these lines to the start of the output; what the writer prints after them is
    // not compared here.
    EXPECT_EQ(out.find(c.console), 0u) << out;
    // Deriving the result name must not shorten the model file name itself.
    EXPECT_EQ(std::string(model_file_name), c.model);
    std::ifstream f(c.file);
    EXPECT_TRUE(f.good()) << c.file;
  }
}

// Columns follow the display order; reading back gives that order as the storage order.
TEST_F(ResultFile, EigenResultRoundTrip) {
  ana_type = AnalysisType::eigen;
  fill_results(4, {3, 0, 2, 1});
  // The smallest positive double, in the set shown first. strtod may report a range error for such
  // an underflow although it returns the right value, so the reader must accept it while refusing
  // an overflow such as 1e999.
  mode_vec[3 * fn + 2] = 4.9e-324;
  // These are copies because the load below replaces the store. Coordinates are rounded as the
  // file prints them; node_n_dir is compared as it stands, so its values have to survive the
  // file's format unchanged.
  const std::vector<double> xyz = printed(node_xyz), dirs = node_n_dir;
  const std::vector<int> elements = ele_node, part_ids = p_ele_part_id;
  const std::vector<double> vec = mode_vec, freq = n_freq;
  const int nodes = point_num, elems = element_num;
  const double box[6] = {size_info[0], size_info[1], size_info[2],
                         size_info[3], size_info[4], size_info[5]};
  const std::vector<PartInfo> parts = part;
  const BoundaryCondition side = bc[1];
  const ApplyForce top = force[1];
  std::string out;
  ASSERT_TRUE(write_quietly(&out));
  // One console line per section in the order of writing. An eigen result has no node_stress line.
  EXPECT_TRUE(
      out.find(
          "RESULT FILE OPEN !!\n   ver_name\n   Node\n   Element\n   mode_num\n   n_freq\n"
          "   mode_vec\n   part_num_o\n   PART_O\n   part_num\n   PART\n   bc_num\n   B_COND\n"
          "   force_num\n   A_FORCE\n   R_ELEMENT\n   R_FORCE\n   node_n_dir\n   p_ele_part_id\n"
          "   ana_type\n   size_info\nFILE CLOSE !!\n") != std::string::npos)
      << out;

  // A different model goes into the store before the read: 3 x 3 x 3 elements, so 64 nodes and 27
  // elements, with one part and two modes. A value the reader forgot to replace then fails a
  // comparison below instead of passing as a leftover.
  quiet_load("other.txt",
             "part_info b red STEEL RECT 3 3 3 3 3 3 5 5 5 0 0 0 %\nmode_num 2 %\nEND\n");
  ana_type = AnalysisType::explicit_dynamics;
  ASSERT_TRUE(read_from("log/result_beam.txt", &out)) << out;
  EXPECT_EQ(point_num, nodes);
  EXPECT_EQ(fn, 3 * nodes);
  EXPECT_EQ(element_num, elems);
  EXPECT_EQ(node_xyz, xyz);
  EXPECT_EQ(ele_node, elements);
  EXPECT_EQ(p_ele_part_id, part_ids);
  EXPECT_EQ(node_n_dir, dirs);
  EXPECT_EQ(ana_type, quarzel::AnalysisType::eigen);
  ASSERT_EQ(mode_num, 4);
  EXPECT_EQ(mode_order, (std::vector<int>{0, 1, 2, 3}));
  // The order given to fill_results: set 0 read back is the old set 3, so n_freq[0] must be
  // 40.123456789 as printed, 40.12346.
  const int order[4] = {3, 0, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(n_freq[i], printed(freq[order[i]]));
    for (int j = 0; j < fn; ++j) {
      const double was = vec[static_cast<std::size_t>(order[i]) * fn + j];
      const double now = mode_vec[static_cast<std::size_t>(i) * fn + j];
      // ASSERT stops at the first difference; EXPECT could report up to 4 x 54 = 216 of them.
      ASSERT_EQ(now, printed(was)) << i << "," << j;
    }
  }
  ASSERT_EQ(part_num, 3);
  ASSERT_EQ(part_num_o, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(part[i].name, parts[i].name);
    EXPECT_STREQ(part[i].part_type_name, parts[i].part_type_name);
    EXPECT_EQ(part[i].part_type, parts[i].part_type);
    EXPECT_EQ(part[i].div[0], parts[i].div[0]);
    EXPECT_EQ(part[i].origin[2], parts[i].origin[2]);
    EXPECT_EQ(part[i].visible, 1);
    EXPECT_STREQ(part_o[i].name, parts[i].name);
  }
  ASSERT_EQ(bc_num, 2);
  EXPECT_STREQ(bc[1].region, side.region);
  EXPECT_EQ(bc[1].kind, side.kind);
  EXPECT_EQ(bc[1].value[3], side.value[3]);
  ASSERT_EQ(force_num, 2);
  EXPECT_EQ(force[1].type, top.type);
  EXPECT_EQ(force[1].node, top.node);
  EXPECT_EQ(force[1].area[4], top.area[4]);
  EXPECT_EQ(force[1].value_expr[0], '\0');  // expressions are not stored in the file
  ASSERT_EQ(rigid_element_num, 1);
  EXPECT_EQ(rigid_element[0].point[2], 2.0);
  ASSERT_EQ(rigid_force_num, 1);
  EXPECT_EQ(rigid_force[0].dir, 5);
  EXPECT_EQ(rigid_force[0].value, 4.5);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(size_info[k], printed(box[k]));
  // The box in the file is 1 x 1 x 2, while the model loaded in between was 3 long each way, so 2
  // shows that the read renewed max_length along with the box.
  EXPECT_EQ(max_length, 2.0);
  // Pieces of the reader's echo. The frequencies come in display order with the file's rounding
  // already applied: 40.123456789 was stored as 4.012346e+01 and is echoed as 40.123460.
  const char* echo[] = {
      "FILE OPEN "
      "!!\nver3.01\nNode:18\nElement_type\n0\nElement:4\nmode_num\n4\n,str=n_freq\n0,40.123460\n"
      "1,10.123460\n2,30.123460\n3,20.123460\nstr=mode_vec\npart_num_o\n3\n 0, lower, red,",
      "bc_num\n2\n,bc_info\n 0, base, xy, inf, 2, 0, 0.000e+00,",
      "rigid_element_info\n1\n 0, R1, area, 0, 5.000e-01,",
      "node_n_dir\np_ele_part_id\nana_type\n0\nsize_info\n0.000000,0.000000,0.000000\n,1.000000,1."
      "000000,"
      "2.000000\n,FILE CLOSE !!\n",
  };
  for (const char* e : echo) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
}

// A nonlinear result carries five node_stress vectors per load step; without rigid records
// the force section is followed directly by the node directions.
TEST_F(ResultFile, NonlinearResultWithoutRigidRecords) {
  quiet_load("nl.txt", "part_info b red STEEL RECT 1 1 1 1 1 2 0 0 0 0 0 0 %\nEND\n");
  force_num = 0;
  rigid_element_num = 0;
  rigid_force_num = 0;
  ana_type = AnalysisType::nonlinear_static;
  fill_results(4, {0, 1, 2, 3});
  // Five vectors for each of 4 steps make 20 of length fn. The mesh of 1 x 1 x 2 elements has 12
  // nodes, so fn is 36 and the table holds 720 values.
  node_stress.resize(static_cast<std::size_t>(20) * fn);
  for (std::size_t i = 0; i < node_stress.size(); ++i)
    node_stress[i] = -0.5 * static_cast<double>(i);
  const std::vector<double> stress = printed(node_stress), vec = printed(mode_vec);
  ASSERT_TRUE(write_quietly());
  const std::string text = read_text("log/result_nl.txt");
  EXPECT_NE(text.find("%\nnode_stress\n"), std::string::npos);
  // No empty rigid sections are written, so the reader has to conclude from the keyword node_n_dir
  // that there are none.
  EXPECT_NE(text.find("force_num\n0\n%\nnode_n_dir\n"), std::string::npos);
  // 12 is the length of the heading with its newline, so this is the start of the table's first
  // row.
  const std::size_t line = text.find("node_stress\n") + 12;
  const std::string first = text.substr(line, text.find('\n', line) - line);
  // 19 blanks separate 20 values, which also means that no blank follows the last one.
  EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 19);  // 20 columns
  // A single value is left, so the reader must size the table itself.
  node_stress.assign(1, 0.0);
  rigid_element_num = 3;  // left over from an earlier model: the file says there are none
  ASSERT_TRUE(read_from("log/result_nl.txt"));
  EXPECT_EQ(node_stress, stress);
  EXPECT_EQ(mode_vec, vec);
  EXPECT_EQ(rigid_element_num, 0);
  EXPECT_EQ(ana_type, quarzel::AnalysisType::nonlinear_static);
}

// The result file replaces the rigid elements but holds no rigid combines: the combines of
// the loaded model must then point at the elements of their names in the new table.
TEST_F(ResultFile, RigidCombinesFollowTheRigidElementsReadBack) {
  const char* kBlock = "part_info b red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 %\n";
  const char* kR1 = " R1 5 6 7 area 0 1 0 1 0 1";
  const char* kR2 = " R2 0 0 3 area 0 1 0 1 0 1";
  struct Case {
    std::string rigid;  // the rigid_element section of the model the file is written from
    int a_id, b_id;
    std::vector<const char*> cleared;
  };
  // In the model that is read onto, R1 is element 0 and R2 is element 1. The first file holds them
  // the other way round, so the ids must swap to 1 and 0. The second lacks R2 and the third both;
  // the id of a missing element becomes -1 and a warning names it.
  const Case cases[] = {
      {std::string("rigid_element") + kR2 + kR1 + " %\n", 1, 0, {}},
      {std::string("rigid_element") + kR1 + " %\n", 0, -1, {"R2"}},
      {"", -1, -1, {"R1", "R2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rigid);
    testing::internal::CaptureStdout();
    // The fixture resets the store before the test body, not between cases, so each case does it
    // here.
    set_startup_defaults();
    testing::internal::GetCapturedStdout();
    quiet_load("written.txt", (std::string(kBlock) + c.rigid + "END\n").c_str());
    ana_type = AnalysisType::eigen;
    std::string written;
    ASSERT_TRUE(write_quietly(&written)) << written;
    // R1 stands at 1 1 1 here but at 5 6 7 in the files that contain it, so the combine's point
    // tells which table it was taken from.
    quiet_load("linked.txt", (std::string(kBlock) + "rigid_element" + " R1 1 1 1 area 0 1 0 1 0 1" +
                              kR2 + " %\nrigid_combine C R1 R2 1 1 1 1 1 1 %\nEND\n")
                                 .c_str());
    ASSERT_EQ(rigid_combine_num, 1);
    // The link is in place before the read, so a -1 afterwards is the reader's doing.
    ASSERT_EQ(rigid_combine[0].rigid_b_id, 1);
    std::string out;
    ASSERT_TRUE(read_from("log/result_written.txt", &out));
    const RigidCombine& rc = rigid_combine[0];
    EXPECT_EQ(rc.rigid_a_id, c.a_id);
    EXPECT_EQ(rc.rigid_b_id, c.b_id);
    // The point is element A's: the one read back when A is there, the loaded one otherwise.
    EXPECT_EQ(rc.point[0], c.a_id >= 0 ? 5.0 : 1.0);
    EXPECT_EQ(rc.point[2], c.a_id >= 0 ? 7.0 : 1.0);
    for (const char* name : c.cleared) {
      EXPECT_NE(out.find(std::string("WARNING: log/result_written.txt: rigid_combine 0 (C) names "
                                     "the rigid element \"") +
                         name + "\""),
                std::string::npos)
          << out;
    }
    // A warning must appear exactly when a link was cleared; a mere change of index gives none.
    EXPECT_EQ(out.find("WARNING") == std::string::npos, c.cleared.empty()) << out;
  }
}

TEST_F(ResultFile, RecordLinesFollowTheirTemplates) {
  ana_type = AnalysisType::linear_static;
  ASSERT_TRUE(write_quietly());
  const std::string text = read_text("log/result_beam.txt");
  // The pieces fix the number format and the blanks, two between groups of fields and one within
  // them. Many include the neighbouring "%" and heading, which fixes the order of sections too.
  // The force piece stops before its last field, the node number.
  const char* lines[] = {
      "ver3.01\n%\nNode\n18\n0.000000e+00 0.000000e+00 0.000000e+00\n",
      "%\nElement_type\n0\n%\nElement\n4\n",
      "part_info\n0  lower  red  1.000000e+00 0.000000e+00 0.000000e+00  STEEL  0  RECT  0  "
      "1.000000e+00 "
      "1.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00  2 1 1 0 0 0  0.000000e+00 "
      "0.000000e+00 0.000000e+00  0.000000e+00 0.000000e+00 0.000000e+00  1\n",
      "bc_num\n2\nbc_info\n0  base  xy  inf  2 0  0.000000e+00 0.000000e+00 0.000000e+00 "
      "0.000000e+00 "
      "0.000000e+00 0.000000e+00\n",
      "force_info\n0  tip  node 0  z 2  -1.000000e+01  1.000000e+00 1.000000e+00 2.000000e+00  "
      "0.000000e+00 "
      "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00  ",
      "rigid_element_info\n1\n0  R1  area 0  5.000000e-01 5.000000e-01 2.000000e+00  0.000000e+00 "
      "1.000000e+00 0.000000e+00 1.000000e+00 2.000000e+00 2.000000e+00\n%\n",
      "rigid_force_info\n1\n0  F  R1  rz  5  4.500000e+00\n%\nnode_n_dir\n",
      "%\nana_type\n1\n%\nsize_info\n0.000000e+00 0.000000e+00 0.000000e+00\n1.000000e+00 "
      "1.000000e+00 "
      "2.000000e+00\n%\n",
  };
  for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l;
  // The closing "%" lets the reader tell a whole file from one cut at a line end, on which
  // TruncatedFilesAreRefused depends.
  EXPECT_EQ(text.substr(text.size() - 2), "%\n");
  EXPECT_EQ(text.find("node_stress"), std::string::npos);  // only nonlinear results carry it
}

// Holds copies, so a later read cannot change them. It covers the counts, the analysis type, the
// mesh and the displacements, but not the contents of the part, boundary condition and force
// records.
struct Snapshot {
  int point_num, element_num, mode_num, part_num, bc_num, force_num;
  AnalysisType ana_type;
  std::vector<double> node_xyz, mode_vec;
  std::vector<int> ele_node;
  static Snapshot take() {
    // The qualifier is needed: inside the struct the plain names mean its own members, not the
    // global store.
    return {quarzel::point_num, quarzel::element_num, quarzel::mode_num, quarzel::part_num,
            quarzel::bc_num,    quarzel::force_num,   quarzel::ana_type, quarzel::node_xyz,
            quarzel::mode_vec,  quarzel::ele_node};
  }
  bool operator==(const Snapshot& o) const {
    return point_num == o.point_num && element_num == o.element_num && mode_num == o.mode_num &&
           part_num == o.part_num && bc_num == o.bc_num && force_num == o.force_num &&
           ana_type == o.ana_type && node_xyz == o.node_xyz && mode_vec == o.mode_vec &&
           ele_node == o.ele_node;
  }
};

// Replaces the first occurrence. If the text is absent the test is marked failed, since the case
// would otherwise try an undamaged file.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The file with the node of its last force record replaced.
std::string with_last_force_node(std::string text, const std::string& node) {
  // The record ends before the "%" line that precedes rigid_element_info, so the text must come
  // from a model with rigid elements. The last blank before that point begins the node field.
  const std::size_t end = text.find("\n%\nrigid_element_info");
  const std::size_t start = text.rfind(' ', end) + 1;
  return text.replace(start, end - start, node);
}

// A file the format does not describe is refused with a message naming it, and the store
// keeps the model it had.
TEST_F(ResultFile, MalformedFilesAreRefusedAndChangeNothing) {
  ana_type = AnalysisType::linear_static;
  fill_results(2, {0, 1});
  ASSERT_TRUE(write_quietly());
  const std::string good = read_text("log/result_beam.txt");
  // The store now differs from the good file in mesh and mode count, so a refused file that was
  // applied in part would show in the Snapshot.
  quiet_load("other.txt",
             "part_info b red STEEL RECT 3 3 3 1 1 1 5 5 5 0 0 0 %\nmode_num 3 %\nEND\n");
  const Snapshot before = Snapshot::take();
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // The first number after the line `keyword` replaced by `value`.
  auto first_value_after = [&](const char* keyword, const char* value) {
    // The value starts after the keyword's newline and ends at the next blank or newline. The
    // keyword "18" works because the first line ending in 18 is the node count, so the value
    // replaced is the first coordinate.
    std::string t = good;
    const std::size_t at = t.find(std::string(keyword) + "\n") + std::string(keyword).size() + 1;
    t.replace(at, t.find_first_of(" \n", at) - at, value);
    return t;
  };
  // A count one too large makes the reader take the next "%" for a number; one too small leaves a
  // row where "%" is expected. The huge counts must be refused from the file's remaining length
  // before memory is sized by them: 2000000000 nodes would need 6000000000 coordinates, 48 GB as
  // doubles.
  const std::vector<Case> cases = {
      {"node count one too many", replace_once(good, "Node\n18\n", "Node\n19\n"),
       "expected a finite number for a node coordinate"},
      // Once read: a view scaled by max_length = nan, modes of nan drawn.
      {"nan in mode_vec", first_value_after("mode_vec", "nan"),
       "expected a finite number for a mode_vec value, found \"nan\""},
      {"inf node coordinate", first_value_after("18", "inf"),
       "expected a finite number for a node coordinate, found \"inf\""},
      {"nan frequency", first_value_after("n_freq", "-nan"), "for a frequency, found \"-nan\""},
      {"infinite bounding box", first_value_after("size_info", "-infinity"),
       "for a size_info value, found \"-infinity\""},
      {"out of range", first_value_after("size_info", "1e999"), "found \"1e999\""},
      {"node count one too few", replace_once(good, "Node\n18\n", "Node\n17\n"), "expected \"%\""},
      {"element count too many", replace_once(good, "Element\n4\n", "Element\n5\n"),
       "an element node"},
      {"mode_num too many", replace_once(good, "mode_num\n2\n", "mode_num\n3\n"), "a frequency"},
      {"bc count too few", replace_once(good, "bc_num\n2\n", "bc_num\n1\n"), "expected \"%\""},
      {"absurd point_num", replace_once(good, "Node\n18\n", "Node\n2000000000\n"),
       "more than the rest of the file holds"},
      {"absurd mode_num", replace_once(good, "mode_num\n2\n", "mode_num\n900000000\n"),
       "more than the rest"},
      {"negative element_num", replace_once(good, "Element\n4\n", "Element\n-4\n"), "negative"},
      {"element node out of range", replace_once(good, "Element\n4\n", "Element\n4\n99 "),
       "outside 1..18"},
      {"not a number",
       replace_once(good, "0.000000e+00 0.000000e+00 0.000000e+00\n", "0.0 zero 0.0\n"),
       "found \"zero\""},
      {"unknown element type", replace_once(good, "Element_type\n0\n", "Element_type\n7\n"),
       "element_type 7"},
      {"force node out of range", with_last_force_node(good, "77"), "force node 77"},
      {"keyword misspelt", replace_once(good, "p_ele_part_id\n", "p_ele_part\n"),
       "expected \"p_ele_part_id\""},
      {"empty file", "", "the file ends"},
  };
  for (const Case& c : cases) {
    std::ofstream("log/bad.txt") << c.text;
    std::string out;
    EXPECT_FALSE(read_from("log/bad.txt", &out)) << c.what;
    EXPECT_NE(out.find("RESULT FILE ERROR: log/bad.txt, line "), std::string::npos)
        << c.what << "\n"
        << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    // Compared after each case, so a change is reported under the name of the file that caused it.
    EXPECT_TRUE(Snapshot::take() == before) << c.what;
  }
}

// Cut anywhere before its last "%", the file is refused.
TEST_F(ResultFile, TruncatedFilesAreRefused) {
  ana_type = AnalysisType::linear_static;
  ASSERT_TRUE(write_quietly());
  const std::string good = read_text("log/result_beam.txt");
  const Snapshot before = Snapshot::take();
  int cuts = 0;
  // Cuts after successive line ends, so numbers stay whole and just the missing lines can give the
  // file away. The last cut drops the final "%" line alone; the newline at size - 1 fails the
  // condition and ends the loop, so the whole file is not tried here.
  for (std::size_t at = good.find('\n'); at + 2 < good.size(); at = good.find('\n', at + 1)) {
    std::ofstream("log/cut.txt") << good.substr(0, at + 1);
    ASSERT_FALSE(read_from("log/cut.txt")) << "cut after byte " << at;
    ++cuts;
  }
  // Guards against a loop that passes because it hardly ran.
  EXPECT_GT(cuts, 50);
  EXPECT_TRUE(Snapshot::take() == before);
  // The uncut file is accepted, so the refusals above were due to the cuts.
  ASSERT_TRUE(read_from("log/result_beam.txt"));
}

TEST_F(ResultFile, MissingFileAndConsoleName) {
  std::string out;
  EXPECT_FALSE(read_from("log/none.txt", &out));
  EXPECT_EQ(out, "----------read_data-----------\nFILE OPEN ERROR\n");

  ana_type = AnalysisType::linear_static;
  ASSERT_TRUE(write_quietly());
  std::ofstream("name.txt") << "log/result_beam.txt\n";
  result_file_given = 0;
  // Puts the file in place of the keyboard. The name's line end must not become part of the name,
  // as the echo below shows.
  ASSERT_NE(std::freopen("name.txt", "r", stdin), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(read_result_file());
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      out.find(
          "----------read_data-----------\nResult File Name ?：log/result_beam.txtFILE OPEN !!\n"),
      0u)
      << out;

  // Reading /dev/null meets the end of input at once, which stands for a user who gives no name.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  const Snapshot before = Snapshot::take();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_result_file());
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no result file name was given"), std::string::npos) << out;
  EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(ResultFile, MissingLogFolderIsReported) {
  // The writer needs log/ to exist: it starts with a temporary file there, and that is the step
  // that fails.
  std::filesystem::remove_all("log");
  std::string out;
  EXPECT_FALSE(write_quietly(&out));
  EXPECT_NE(out.find("resfile_name:log/result_beam.txt\nERROR: log/result_beam.txt: cannot create "
                     "the temporary file"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nFILE OPEN ERROR\n"), std::string::npos) << out;
}

// A write that fails part-way (here the file-size limit stands in for a full disk) reports the
// error and leaves the previous result file whole under its name, with no temporary file beside it.
TEST_F(ResultFile, FailedWriteKeepsThePreviousFile) {
  ASSERT_TRUE(write_quietly());
  const std::string previous = read_text("log/result_beam.txt");
  // The old file must be longer than the limit used below for the comparison to mean anything. The
  // new one surely exceeds it: 3 sets of 54 values at 13 characters each are 2106 bytes for
  // mode_vec alone.
  ASSERT_GT(previous.size(), 2000u);
  fill_results(3, {0, 1, 2});
  // The result is true when the write returned false and both messages appeared, so a silent
  // failure counts as a failed test too.
  const bool failed = quarzel_test::with_file_size_limit(2000, [] {
    std::string out;
    const bool ok = write_quietly(&out);
    const bool reported = out.find(
                              "ERROR: log/result_beam.txt: the file could not be written "
                              "completely") != std::string::npos &&
                          out.find("FILE CLOSE ERROR") != std::string::npos;
    return !ok && reported;
  });
  EXPECT_TRUE(failed) << "the write did not fail with its message";
  EXPECT_EQ(read_text("log/result_beam.txt"), previous);
  for (const auto& entry : std::filesystem::directory_iterator("log"))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(ResultFile, StoreShorterThanItsCountsIsNotWritten) {
  // One set alone needs fn = 54 values. The writer has to compare the sizes with the counts first,
  // or it would read past the end of the vector.
  mode_vec.resize(5);
  std::string out;
  EXPECT_FALSE(write_quietly(&out));
  EXPECT_NE(out.find("RESULT FILE NOT WRITTEN: mode_vec holds 5 values"), std::string::npos) << out;
  EXPECT_FALSE(std::ifstream("log/result_beam.txt").good());
}

}  // namespace
}  // namespace quarzel
