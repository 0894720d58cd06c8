/*
 * Feeds small model texts to the reader through load_model_text and checks three results: the ok
 * flag, the console text in r.out, and the global store of records and counts that the load fills.
 * The store outlives a single load, so each load here starts from reset_store. The tests separate
 * three outcomes: a bad record is dropped and the load still succeeds, an unknown material is
 * replaced with a warning, and a text too long for its field refuses the whole model.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "model/expression.h"
#include "model/model_store.h"
#include "model_reader_fixture.h"

namespace quarzel {
namespace {

using quarzel_test::contains;
using quarzel_test::load_model_text;
using quarzel_test::reset_store;

class ModelRecords : public testing::Test {
 protected:
  void SetUp() override { reset_store(); }
  // As a member it is constructed before SetUp runs and lives until the test body has ended, so it
  // covers each load a test makes.
  quarzel_test::ScopedWorkDir dir_;
};

// The console of the section readers, line by line: reading echo, count line, rebuild echo.
TEST_F(ModelRecords, SectionEchoLines) {
  // The order of sections matters: rigid_force and rigid_combine name rigid elements, and a name
  // is accepted only if its rigid_element record was read before.
  const auto r =
      load_model_text("echo.txt",
                      "boundary_condition fix yz inf 0 0 0 1 0 1 %\n"
                      "apply_force p node z -5 1 0 1 q area x 2 0 1 0 1 0 0 %\n"
                      "rigid_element R1 0 0 1 area 0 1 0 1 1 1 R2 0 0 0 round z 0 0 1 2 %\n"
                      "rigid_force F R1 rz 3 %\n"
                      "rigid_combine C R1 R2 1 2 3 4 5 6 %\n"
                      "END\n");
  ASSERT_TRUE(r.ok);
  // Each entry is one unbroken stretch of output, line breaks included. Numbers appear as the text
  // read and the value it evaluates to, as in 3[3.000e+00], and words appear with their code, as
  // in rz[5]. The reading echo of apply_force counts its records from 1, the rebuild echo from 0.
  const char* expected[] = {
      "str=boundary_condition\n fix yz inf 0 0 0 1 0 1\n %bc_num=1\n 0:fix, yz[0], inf[0]\n"
      " :0[0.000e+00], 0[0.000e+00], 0[0.000e+00], 1[1.000e+00], 0[0.000e+00], 1[1.000e+00],\n",
      "str=apply_force\n p node 1:z 1, 0, 1,\n q area 2:x 0, 1, 0, 1, 0, 0,\n "
      "%force_num=2\nApply_Force\n"
      "0:p node z  :-5=-5.000e+00 1=1.000e+00 0=0.000e+00 1=1.000e+00\n"
      "1:q area x  :2=2.000e+00 0=0.000e+00 1=1.000e+00 0=0.000e+00 1=1.000e+00 0=0.000e+00 "
      "0=0.000e+00\n",
      "rigid_element\n R1 0 0 1 area 0 1 0 1 1 1\n R2 0 0 0 round z 0 0 1 2\n "
      "%rigid_element_num=2\n"
      "Rigid_Element\n 0:R1\n   0.000e+00,0.000e+00,1.000e+00\n"
      "   0.000e+00,1.000e+00,0.000e+00,1.000e+00,1.000e+00,1.000e+00\n\n",
      "rigid_force\n F R1 rz 3\n %rigid_force_num=1\nRigid_FORCE\n 0:F\n   R1, rz[5], "
      "3[3.000e+00]\n",
      "rigid_combine\n C R1 R2 1 2 3 4 5 6\n %rigid_combine_num=1\nRigid_Combine\n 0:C\n   R1[0], "
      "R2[1]\n"
      "   1[1.000e+00], 2[2.000e+00], 3[3.000e+00], 4[4.000e+00], 5[5.000e+00], 6[6.000e+00]\n\n",
  };
  for (const char* e : expected)
    EXPECT_TRUE(contains(r.out, e)) << "missing:\n" << e << "\nin:\n" << r.out;
  // Stops the test here if R2 was not stored, since the checks below index element 1.
  ASSERT_EQ(rigid_element_num, 2);
  EXPECT_EQ(rigid_element[1].round, 1);
  // After "round" R2 gives one word and four numbers, which is one token fewer than six slots
  // need. The unused last slot must hold the text "0.0", not an empty one.
  EXPECT_STREQ(rigid_element[1].region_expr[5], "0.0");
  EXPECT_DOUBLE_EQ(rigid_element[1].region[4], 2.0);
  // The elements differ in z, 1 for R1 and 0 for R2, so a 1 here cannot be R2's own point.
  EXPECT_DOUBLE_EQ(rigid_combine[0].point[2], 1.0);
  EXPECT_EQ(rigid_combine[0].rot[1][1], 1.0);
  EXPECT_EQ(rigid_combine[0].rot[0][1], 0.0);
  // A node force gives no box, yet its box expressions must still hold a readable "0.0".
  EXPECT_STREQ(force[0].area_expr[0], "0.0");
  EXPECT_EQ(force[1].dir, 0);
}

// A record that cannot be stored is reported with the file, section, record number and name;
// the records that can be stored are kept in order.
TEST_F(ModelRecords, RejectedRecords) {
  struct Case {
    const char* what;
    const char* text;
    // Points at the store's own counter for the section under test, so one loop can check
    // different sections; it is read after the load.
    int* count;
    int kept;
    const char* message;
  };
  // The kept counts show how far a rejection reaches. An unknown type or region word leaves the
  // record's length open, so in the first case b takes c with it and only a is kept. A bad
  // direction, plane or element name leaves the length known, so the next record is still read.
  // Record numbers in the messages start at 1, and the token counts include the name: "B 1 2" is 3
  // tokens.
  const Case cases[] = {
      {"force type word",
       "apply_force a node z 1 0 0 0 b nod z 1 0 0 0 c node x 1 0 0 0 %\nmode_num 2 %\n",
       &force_num, 1, "bad.txt: apply_force record 2 (b): type word \"nod\" is not node or area"},
      {"force direction word", "apply_force a node w 1 0 0 0 b area y 1 0 1 0 1 0 1 %\n",
       &force_num, 1, "bad.txt: apply_force record 1 (a): direction word \"w\" is not x, y or z"},
      {"rigid region word",
       "rigid_element A 0 0 0 area 0 1 0 1 0 1 B 0 0 0 box 0 1 0 1 0 1 C 0 0 0 area 0 1 0 1 0 1 "
       "%\n",
       &rigid_element_num, 1,
       "bad.txt: rigid_element record 2 (B): region word \"box\" is not area or round"},
      {"rigid combine name",
       "rigid_element A 0 0 0 area 0 1 0 1 0 1 %\nrigid_combine c1 A A 1 1 1 1 1 1 c2 A Z 1 1 1 1 "
       "1 1 %\n",
       &rigid_combine_num, 1,
       "bad.txt: rigid_combine record 2 (c2): it names the rigid element \"Z\""},
      {"rigid force direction",
       "rigid_element A 0 0 0 area 0 1 0 1 0 1 %\nrigid_force f A q 1 g A ry 2 %\n",
       &rigid_force_num, 1, "bad.txt: rigid_force record 1 (f): direction word \"q\""},
      {"rigid force element name",
       "rigid_element A 0 0 0 area 0 1 0 1 0 1 %\nrigid_force f Z x 1 g A ry 2 %\n",
       &rigid_force_num, 1,
       "bad.txt: rigid_force record 1 (f): it names the rigid element \"Z\", which no "
       "rigid_element record defines; the record is rejected"},
      {"rigid force before its element", "rigid_force f A x 1 %\n", &rigid_force_num, 0,
       "bad.txt: rigid_force record 1 (f): it names the rigid element \"A\""},
      {"support plane word", "boundary_condition s zx inf 0 0 0 0 0 0 t xy area 0 1 0 1 0 0 %\n",
       &bc_num, 1, "bad.txt: boundary_condition record 1 (s): plane word \"zx\""},
      {"support region word", "boundary_condition s xy box 0 0 0 0 0 0 %\n", &bc_num, 0,
       "bad.txt: boundary_condition record 1 (s): region word \"box\""},
      {"short material", "material_info A 1 2 0.3 B 1 2 % C 1 2 0.3 %\n", &material_num, 1,
       "bad.txt: material_info record 2 (B): a \"%\" follows its first 3 tokens"},
      {"short point force", "apply_force a node z 1 0 0 %\nmode_num 3 %\n", &force_num, 0,
       "bad.txt: apply_force record 1 (a): a \"%\" follows its first 6 tokens"},
      {"short rigid element", "rigid_element A 0 0 0 round z 0 1 0 %\n", &rigid_element_num, 0,
       "bad.txt: rigid_element record 1 (A): a \"%\" follows its first 9 tokens"},
      {"short support", "boundary_condition s xy inf 0 0 0 0 0 %\n", &bc_num, 0,
       "bad.txt: boundary_condition record 1 (s): a \"%\" follows its first 8 tokens"},
      {"short part",
       "part_info a red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 b red STEEL RECT 1 1 1 %\n"
       "mode_num 3 %\n",
       &part_num, 1, "bad.txt: part_info record 2 (b): a \"%\" follows its first 7 tokens"},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case, so records of the previous case would otherwise
    // still be counted.
    reset_store();
    const auto r = load_model_text("bad.txt", std::string(c.text) + "END\n");
    // Dropping a record does not fail the load; only the console tells of it.
    ASSERT_TRUE(r.ok) << c.what;
    EXPECT_EQ(*c.count, c.kept) << c.what;
    EXPECT_TRUE(contains(r.out, std::string("ERROR: ") + c.message)) << c.what << "\n" << r.out;
  }
  // A record of unknown length takes the rest of its section with it, but nothing after it.
  reset_store();
  load_model_text("bad.txt", std::string(cases[0].text) + "END\n");
  // mode_num stands behind the closing "%" of the broken section, so the value 2 shows that
  // reading resumed there.
  EXPECT_EQ(mode_num, 2);
  EXPECT_STREQ(force[0].name, "a");
  EXPECT_EQ(force[0].id, 0);
  // A short record ends its section: what follows is read as the top level again.
  for (const char* section :
       {"apply_force a node z 1 0 0 %\n", "part_info b red STEEL RECT 1 1 1 1 1 1 0 0 %\n"}) {
    reset_store();
    // The force has 6 of its 7 tokens and the part 12 of its 16, so both meet "%" in the middle of
    // a record.
    load_model_text("bad.txt", std::string(section) + "mode_num 3 %\nEND\n");
    EXPECT_EQ(mode_num, 3) << section;
  }
}

// Unlike a bad element name, an unknown material does not cost the part its place: p2 is kept and
// uses index 0, while p1 finds B at index 1. The warning numbers parts from 0, so p2 is part 1.
TEST_F(ModelRecords, UnknownMaterialFallsBackToMaterialZero) {
  const auto r = load_model_text("mat.txt",
                                 "material_info A 1 2 0.3 B 2 3 0.3 %\n"
                                 "part_info p1 red B RECT 1 1 1 1 1 1 0 0 0 0 0 0\n"
                                 "          p2 red Q RECT 1 1 1 1 1 1 2 0 0 0 0 0 %\nEND\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(part_num, 2);
  EXPECT_EQ(part[0].material_id, 1);
  EXPECT_EQ(part[1].material_id, 0);
  // One line tells of the unknown material, naming the file, the part and the word.
  std::vector<std::string> told;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Both words are required because other output may mention p2 as well.
    if (contains(line, "p2") && contains(line, "material")) told.push_back(line);
  }
  ASSERT_EQ(told.size(), 1u) << r.out;
  EXPECT_EQ(told[0],
            "WARNING: mat.txt: part 1 (p2) names the material \"Q\", which material_info does not "
            "define; it uses material 0 (A)");
}

// A long section reads record by record from the text it has; counts come from the records,
// never from a number in the file.
TEST_F(ModelRecords, LongSectionCutShortKeepsItsCompleteRecords) {
  std::string text = "parameter";
  for (int i = 0; i < 5000; ++i) text += " p" + std::to_string(i) + " " + std::to_string(i);
  // A name without a value, and no "%" after it: this incomplete record must not be counted, so
  // 5000 remain.
  text += " last";
  const auto r = load_model_text("long.txt", text);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(param_num, 5000);
  EXPECT_DOUBLE_EQ(param[4999].value, 4999.0);
  EXPECT_TRUE(contains(r.out, "the file ends inside the parameter section"));
}

// An expression is kept whole or the model is refused: one that does not fit its field (63
// characters for a force, a support bound or a rigid element value, 127 for a part's, 255 for a
// rigid force's and any token) is never cut to another expression and evaluated as that. Once
// a cut text gave another value than the one the record was read with, or 0.
TEST_F(ModelRecords, AnExpressionIsKeptWholeOrTheModelIsRefused) {
  // "1000+0+0...": the value 1000 whatever its length.
  auto padded = [](std::size_t length) {
    // The length grows in steps of 2 from 4, so an odd request gives one character less. 62 is
    // "1000" and 29 times "+0"; at 64, a cut to 63 characters would end in a bare "+".
    std::string e = "1000";
    while (e.size() + 2 <= length) e += "+0";
    return e;
  };
  // One valid part gives the model its single element, which tells a loaded model (element_num 1)
  // from a refused one (0).
  const std::string block = "part_info b red STEEL RECT 1 1 1 1 1 1 0 0 0 0 0 0 %\n";
  struct Case {
    const char* what;
    std::string text;
    bool loads;
    const char* message;
  };
  // The lengths lie on both sides of each limit: 62 and 64 around 63, 126 and 130 around 127, 254
  // and 284 around 255. The name of 300 shows that the token limit holds for names too.
  const std::vector<Case> cases = {
      {"force magnitude of 62", block + "apply_force f area x " + padded(62) + " 0 1 0 1 1 1 %\n",
       true, ""},
      {"force magnitude of 64", block + "apply_force f area x " + padded(64) + " 0 1 0 1 1 1 %\n",
       false, "force magnitude \"1000+0+0"},
      {"support bound of 66",
       block + "boundary_condition s xy inf 0 0 0 0 0 " + padded(66) + " %\n", false,
       "boundary condition bound"},
      {"part size of 126",
       "part_info b red STEEL RECT " + padded(126) + " 1 1 1 1 1 0 0 0 0 0 0 %\n", true, ""},
      {"part size of 130",
       "part_info b red STEEL RECT " + padded(130) + " 1 1 1 1 1 0 0 0 0 0 0 %\n", false,
       "part size"},
      {"rigid force of 254",
       block + "rigid_element r 0 0 1 area 0 1 0 1 1 1 %\nrigid_force F r z " + padded(254) +
           " %\n",
       true, ""},
      {"token of 284",
       block + "rigid_element r 0 0 1 area 0 1 0 1 1 1 %\nrigid_force F r z " + padded(284) +
           " %\n",
       false, "has 284 characters, more than the 255 any field holds"},
      {"name of 300", "material_info " + std::string(300, 'n') + " 1 2 0.3 %\n" + block, false,
       "has 300 characters"},
  };
  for (const Case& c : cases) {
    reset_store();
    const auto r = load_model_text("long.txt", c.text + "END\n");
    EXPECT_EQ(r.ok, c.loads) << c.what << "\n" << r.out;
    if (c.loads) {
      EXPECT_EQ(element_num, 1) << c.what;
      // Cases without such records leave these vectors empty and pass through the loops unchecked.
      for (const ApplyForce& f : force) EXPECT_DOUBLE_EQ(evaluate(f.value_expr), 1000.0) << c.what;
      for (const RigidForce& f : rigid_force)
        EXPECT_DOUBLE_EQ(evaluate(f.value_expr), 1000.0) << c.what;
      // Only the cases whose label starts with "part size" put the long text in the part;
      // elsewhere its size is 1.
      if (std::string(c.what).find("part size") == 0) {
        EXPECT_DOUBLE_EQ(part[0].size[0], 1000.0);
      }
      continue;
    }
    EXPECT_TRUE(contains(r.out, c.message)) << c.what << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "ERROR: long.txt: a text does not fit its field")) << c.what;
    // A refusal must not leave a partly built model: even the valid part in block yields no
    // element.
    EXPECT_EQ(element_num, 0) << c.what;
  }
}

}  // namespace
}  // namespace quarzel
