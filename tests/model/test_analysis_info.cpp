/*
 * Checks how the .ana file beside a model is found, read and echoed, and what its reader does with
 * bad input. The fixture puts the global settings, the record tables and the materials into a
 * known state; load then writes model.ana, reads it and hands back the console output. The tests
 * compare the globals and the echo with what the text should give. Since the reader leaves most
 * settings alone when a file does not name them, tests that load several files set the start
 * values again before each one. Many texts end with a further keyword, whose value shows whether
 * the reader was still in step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/scoped_work_dir.h"
#include "model/analysis_info.h"
#include "model/model_store.h"
#include "model/report.h"

using namespace quarzel;

namespace {

// The file is written through a temporary stream, which is closed at the end of the statement, so
// the reader that follows finds the text complete.
void write_file(const std::string& path, const std::string& text) {
  std::filesystem::path p(path);
  // A plain name such as model.ana has an empty parent path, which is no directory to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(path) << text;
}

// The constants that the .ana file supplies, G, Sy and Sd, are not set here; the tests rely on
// their being 0 until a record sets them.
Material make_material(const char* name) {
  Material m{};
  std::strcpy(m.name, name);
  m.p = 7800;
  m.E = 2.06e11;
  m.nyu = 0.3;
  return m;
}

// Each test starts from the process start-up state of the explicit settings, in its own
// directory, with the model "model.txt" beside its .ana file.
class AnalysisInfo : public ::testing::Test {
 protected:
  // The settings are globals that outlive a test, so each is put back here; otherwise a test would
  // see what the one before it read.
  void SetUp() override {
    d_time = end_time = C_alfa = 0.0;
    output_frequency = 0;
    gravity_axis = gravity_sign = 0;
    plastic_analysis = element_contact = 0;
    rigid_wall.clear();
    initial_velocity.clear();
    velocity_input.clear();
    element_contact_def.clear();
    rigid_wall_num = initial_velocity_num = velocity_input_num = element_contact_num = 0;
    // STEEL stands twice on purpose, so that a test can tell whether a record goes to the first
    // material of its name or to every one.
    material = {make_material("STEEL"), make_material("ALU"), make_material("STEEL")};
    material_num = 3;
    std::strcpy(model_file_name, "model.txt");
    // Not 0, so that the reset of the time by the reader can be seen, and so that an expression in
    // time evaluated during the reading differs from its value at time 0.
    quarzel::time = 0.5;
  }

  // Writes model.ana and reads it; returns the console output.
  std::string load(const std::string& ana_text) {
    // The file is written before the capture starts, so the returned text holds the output of the
    // reader alone.
    write_file("model.ana", ana_text);
    testing::internal::CaptureStdout();
    loaded_ = load_analysis_info();
    return testing::internal::GetCapturedStdout();
  }

  // A member and not a local of SetUp, because the directory must stay current through the test
  // body; members are built before SetUp runs.
  quarzel_test::ScopedWorkDir dir_;
  // Holds the reader's return value, since load itself returns the console output.
  bool loaded_ = false;
};

TEST(AnalysisInfoName, OnlyADotInTheFileNameCounts) {
  struct Case {
    const char* model;
    const char* ana;
  };
  // The extension is what follows the last dot of the file name: "a.b/c.d.e" loses only ".e", and
  // "../run.1/model" has none, so ".ana" is added to it. A lone dot at the end counts as an empty
  // extension and is replaced.
  const Case cases[] = {
      {"data/model.v2.txt", "data/model.v2.ana"},
      {"data\\model.v2.txt", "data\\model.v2.ana"},
      {"./data/model", "./data/model.ana"},
      {"../run.1/model", "../run.1/model.ana"},
      {"model", "model.ana"},
      {"model.txt", "model.ana"},
      {"a.b/c.d.e", "a.b/c.d.ana"},
      {"data/model.", "data/model.ana"},
  };
  for (const Case& c : cases) EXPECT_EQ(analysis_info_file_name(c.model), c.ana) << c.model;
}

TEST_F(AnalysisInfo, ReadsTheFileBesideADottedDirectoryModel) {
  std::strcpy(model_file_name, "./data/model");
  write_file("data/model.ana", "ana explicit d_time 2e-4 END\n");
  // A decoy: cutting "./data/model" at its only dot leaves nothing before ".ana", which is this
  // file. Reading it would make d_time 9 instead of 2e-4.
  write_file(".ana", "ana explicit d_time 9 END\n");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(load_analysis_info());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(d_time, 2e-4);
  EXPECT_NE(out.find("analysis_info_file_name:./data/model.ana\n"), std::string::npos) << out;
}

TEST_F(AnalysisInfo, MissingFileChangesNothing) {
  // Differs from the fixture's 0, so a reader that cleared the settings before opening the file
  // would be noticed. The time, too, must stay at 0.5, as it is reset only when a file is read.
  d_time = 3e-3;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(load_analysis_info());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "n_=5\nanalysis_info_file_name:model.ana\nFILE OPEN ERROR\n");
  EXPECT_DOUBLE_EQ(d_time, 3e-3);
  EXPECT_DOUBLE_EQ(quarzel::time, 0.5);
}

TEST_F(AnalysisInfo, ScalarsAndTheirEchoLines) {
  const std::string out = load(
      "analysis explicit\n%time_settings\nd_time 1e-5\nend_time 0.02\noutput_frequency 40\n"
      "C_alfa 0.05\nGravity -z\nPlastic on\nElement_contact on\nEND\n");
  EXPECT_TRUE(loaded_);
  EXPECT_DOUBLE_EQ(d_time, 1e-5);
  EXPECT_DOUBLE_EQ(end_time, 0.02);
  EXPECT_EQ(output_frequency, 40);
  EXPECT_DOUBLE_EQ(C_alfa, 0.05);
  EXPECT_EQ(gravity_axis, 2);
  EXPECT_EQ(gravity_sign, -1);
  EXPECT_EQ(plastic_analysis, 1);
  EXPECT_EQ(element_contact, 1);
  EXPECT_DOUBLE_EQ(quarzel::time, 0.0);
  // The complete output is compared, so a changed format or order fails as well as a missing line.
  // The comment token is echoed like a keyword, Gravity shows no value, and output_frequency
  // appears under the label out_inc.
  EXPECT_EQ(out,
            "n_=5\nanalysis_info_file_name:model.ana\nANALYSIS INFO FILE OPEN !!\n"
            "%time_settings\n"
            "d_time\n  d_time=1.000e-05\n  strfind=0\n"
            "end_time\n  end_time=2.000e-02\n"
            "output_frequency\n  out_inc=40\n"
            "C_alfa\n  C_alfa=5.000e-02\n"
            "Gravity\n"
            "Plastic\n  Plastic=on\n  plastic_analysis=1\n"
            "Element_contact\n  Element_contact=on\n  element_contact=1\n"
            "END\n");
}

TEST_F(AnalysisInfo, ValuesArePlainNumbersNotExpressions) {
  // The number read stops at the slash, so d_time becomes 1 and "/1000" is left as the next token.
  // That is no keyword, so the reading ends before end_time. The values in the sections, by
  // contrast, may be expressions.
  const std::string out = load("a explicit d_time 1/1000 end_time 5 END\n");
  EXPECT_DOUBLE_EQ(d_time, 1.0);
  EXPECT_DOUBLE_EQ(end_time, 0.0) << "the leftover /1000 ends the reading";
  EXPECT_NE(out.find("  d_time=1.000e+00\n  strfind=0\n/1000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("end_time"), std::string::npos) << out;
}

TEST_F(AnalysisInfo, NumberFormsOfTheScalars) {
  struct Case {
    const char* text;
    double d_time;  // from 7 before
    int out_freq;   // from 3 before
    bool end_time_read;
  };
  // A number is read as far as it goes, and what is left becomes the next token: as an integer
  // "40.5" gives 40 and leaves ".5", and "1e3" gives 1 and leaves "e3". Either rest ends the
  // reading, so end_time is not reached. A number that does not fit an int, such as 99999999999,
  // leaves the old value and ends the reading too.
  const Case cases[] = {
      {"d_time +2e-3 end_time 1", 2e-3, 3, true},
      {"d_time .5 end_time 1", 0.5, 3, true},
      {"d_time 5. end_time 1", 5.0, 3, true},
      {"d_time -1E-2 end_time 1", -1e-2, 3, true},
      {"d_time 1e-3x end_time 1", 1e-3, 3, false},  // the rest "x" ends the reading
      {"d_time 1,5 end_time 1", 1.0, 3, false},
      {"d_time +-1 end_time 1", 7.0, 3, false},  // no number: "+-1" ends the reading
      {"output_frequency 25 end_time 1", 7.0, 25, true},
      {"output_frequency +25 end_time 1", 7.0, 25, true},
      {"output_frequency 40.5 end_time 1", 7.0, 40, false},
      {"output_frequency 1e3 end_time 1", 7.0, 1, false},
      {"output_frequency 99999999999 end_time 1", 7.0, 3, false},
  };
  for (const Case& c : cases) {
    // Set again for every case, because a value that cannot be read leaves the old one standing,
    // and 7 and 3 are what those cases expect.
    d_time = 7.0;
    output_frequency = 3;
    end_time = 0.0;
    load(std::string("a explicit ") + c.text + " END");
    EXPECT_DOUBLE_EQ(d_time, c.d_time) << c.text;
    EXPECT_EQ(output_frequency, c.out_freq) << c.text;
    EXPECT_EQ(end_time == 1.0, c.end_time_read) << c.text;
  }
}

TEST_F(AnalysisInfo, GravityAndSwitchWords) {
  struct Case {
    const char* word;
    int axis, sign;
  };
  // The axis counts from 0 for x, and "off" gives axis -1 with sign 0. "down" is not a known word
  // and leaves the start values 1 and -1 as they were.
  const Case gravity[] = {{"+x", 0, 1}, {"-x", 0, -1}, {"+y", 1, 1},   {"-y", 1, -1},
                          {"+z", 2, 1}, {"-z", 2, -1}, {"off", -1, 0}, {"down", 1, -1}};
  for (const Case& c : gravity) {
    gravity_axis = 1;
    gravity_sign = -1;
    load(std::string("a explicit Gravity ") + c.word + " END\n");
    EXPECT_EQ(gravity_axis, c.axis) << c.word;
    EXPECT_EQ(gravity_sign, c.sign) << c.word;
  }
  struct Switch {
    const char* word;
    int before, after;
  };
  // The unknown word "yes" runs from both start values, which shows that it keeps the old setting
  // and is not taken as on or off.
  const Switch switches[] = {{"on", 0, 1}, {"off", 1, 0}, {"yes", 1, 1}, {"yes", 0, 0}};
  for (const Switch& s : switches) {
    plastic_analysis = element_contact = s.before;
    load(std::string("a explicit Plastic ") + s.word + " Element_contact " + s.word + " END\n");
    EXPECT_EQ(plastic_analysis, s.after) << s.word;
    EXPECT_EQ(element_contact, s.after) << s.word;
  }
}

// The element and step keywords: every file sets them, to the 8-point hexahedron, the stiffness
// form with coefficient 1 and stop where it does not name them, so that a model never inherits
// them from the model loaded before it. A word they do not know, or a coefficient that is
// negative or not finite, is a warning and leaves the default.
TEST_F(AnalysisInfo, ElementAndStepKeywordsAndTheirDefaults) {
  struct Case {
    const char* text;
    int one_point, viscous;
    double kappa;
    int go_on;
    int warnings;
  };
  // A form named without a coefficient brings its own default, 1 for stiffness and 0.1 for
  // viscous, and a refused coefficient falls back to it: "viscous inf" gives 0.1, "stiffness -2"
  // gives 1. When a keyword comes twice the later one holds. An unknown word does not end the
  // reading, so "Hexahedron other Hourglass other" gives two warnings.
  const Case cases[] = {
      {"", 0, 0, 1.0, 0, 0},
      {"Hexahedron one_point", 1, 0, 1.0, 0, 0},
      {"Hexahedron one_point Hourglass viscous", 1, 1, 0.1, 0, 0},
      {"Hexahedron one_point Hourglass viscous 0.05", 1, 1, 0.05, 0, 0},
      {"Hexahedron one_point Hourglass stiffness 0.3", 1, 0, 0.3, 0, 0},
      {"Hexahedron one_point Hourglass stiffness 0", 1, 0, 0.0, 0, 0},
      {"Hexahedron eight_point Unstable_step go_on", 0, 0, 1.0, 1, 0},
      {"Unstable_step go_on Unstable_step stop", 0, 0, 1.0, 0, 0},
      {"Hexahedron other Hourglass other", 0, 0, 1.0, 0, 2},
      {"Hexahedron one_point Hourglass stiffness -2", 1, 0, 1.0, 0, 1},
      {"Hexahedron one_point Hourglass viscous inf", 1, 1, 0.1, 0, 1},
  };
  for (const Case& c : cases) {
    // The start values are the opposite of the defaults, and 7 is no expected coefficient, so a
    // setting that the reader fails to reset shows up even with the empty text.
    hexa8_one_point = 1;
    hourglass_viscous = 1;
    hourglass_coefficient = 7.0;
    unstable_step_go_on = 1;
    int warnings = 0;
    // The listener counts warnings only, adding 1 or 0 for each report according to its severity.
    const ReportListener before = set_report_listener(
        [&](Severity s, const std::string&) { warnings += s == Severity::warning; });
    load(std::string("a explicit ") + c.text + " END\n");
    // The lambda refers to the local counter, so the earlier listener must be back before this
    // pass of the loop ends and the counter is gone.
    set_report_listener(before);
    EXPECT_EQ(hexa8_one_point, c.one_point) << c.text;
    EXPECT_EQ(hourglass_viscous, c.viscous) << c.text;
    EXPECT_EQ(hourglass_coefficient, c.kappa) << c.text;
    EXPECT_EQ(unstable_step_go_on, c.go_on) << c.text;
    EXPECT_EQ(warnings, c.warnings) << c.text;
  }
}

TEST_F(AnalysisInfo, WhatEndsOrSkipsTheReading) {
  struct Case {
    const char* text;
    double d_time;  // value after reading, from 7 before
    double end_time;
  };
  // A keyword matches by its beginning, so "d_timestep" is read as d_time, while "Endtime" matches
  // nothing and ends the reading with end_time still 7. A file without the word explicit, or an
  // empty one, changes neither value.
  const Case cases[] = {
      {"a explicit d_time 1 end_time 2 END", 1, 2},
      {"a explicit d_time 1 end_time 2", 1, 2},               // no terminating token
      {"a explicit d_time 1 %comment end_time 2 END", 1, 2},  // comments are skipped
      {"a explicit d_timestep 1 end_time_s 2 END", 1, 2},     // keywords are prefixes
      {"a explicit d_time 1 Endtime 2 end_time 3", 1, 7},     // a misspelt keyword ends it
      {"a implicit d_time 1 end_time 2", 7, 7},               // not an explicit file
      {"a explicit d_time", 7, 7},                            // no value before the end
      {"a explicit d_time abc end_time 2", 7, 7},             // no number: abc ends it
      {"", 7, 7},
  };
  for (const Case& c : cases) {
    d_time = end_time = 7;
    // The time is reset to 0 in every case, even for the empty and the implicit file, and the
    // reader reports success for them; only a file that it does not open or refuses leaves the
    // time alone.
    quarzel::time = 1.0;
    load(c.text);
    EXPECT_TRUE(loaded_);
    EXPECT_DOUBLE_EQ(d_time, c.d_time) << c.text;
    EXPECT_DOUBLE_EQ(end_time, c.end_time) << c.text;
    EXPECT_DOUBLE_EQ(quarzel::time, 0.0) << c.text;
  }
}

TEST_F(AnalysisInfo, MaterialExtraInfoGoesToTheFirstMaterialOfThatName) {
  // COPPER is not among the materials: its record is read and counted, which makes mat_info_num 3,
  // but changes nothing, and the ALU record after it is still read correctly. The lone % closes
  // the section, so d_time is a keyword again.
  const std::string out = load(
      "a explicit\nMATERIAL_EXTRA_INFO\nSTEEL 8.1e10 2.5e8 1e9\nCOPPER 1 2 3\nALU 2.6e10 9e7 0\n%\n"
      "d_time 1e-6 END\n");
  EXPECT_DOUBLE_EQ(material[0].G, 8.1e10);
  EXPECT_DOUBLE_EQ(material[0].Sy, 2.5e8);
  EXPECT_DOUBLE_EQ(material[0].Sd, 1e9);
  EXPECT_DOUBLE_EQ(material[1].G, 2.6e10);
  EXPECT_DOUBLE_EQ(material[1].Sy, 9e7);
  EXPECT_DOUBLE_EQ(material[2].G, 0.0) << "only the first STEEL gets the constants";
  EXPECT_DOUBLE_EQ(d_time, 1e-6);
  EXPECT_NE(out.find("MATERIAL_EXTRA_INFO\n  3\n  mat_info_num=3\n"
                     "STEEL:G=8.100e+10, Sy=2.500e+08, Sd=1.000e+09\n"),
            std::string::npos)
      << out;
}

// A constant nested tens of thousands of levels deep ends as 0.0 with a warning, not with the
// stack.
TEST_F(AnalysisInfo, DeeplyNestedConstantIsZero) {
  // Far beyond the limit of 100 levels named in the warning. The Sy of 1 and the d_time after it
  // show that the failed constant still counts as one token and does not shift the rest.
  const std::string deep = std::string(30000, '(') + "1" + std::string(30000, ')');
  const std::string out =
      load("a explicit\nMATERIAL_EXTRA_INFO\nSTEEL " + deep + " 1 1\n%\nd_time 1e-6 END\n");
  EXPECT_TRUE(loaded_);
  EXPECT_DOUBLE_EQ(material[0].G, 0.0);
  EXPECT_DOUBLE_EQ(material[0].Sy, 1.0);
  EXPECT_NE(out.find("deeper than 100 levels"), std::string::npos);
}

// A FIFO, a device or a file far larger than any analysis information file is refused at once
// with its name; the explicit settings keep their values.
TEST_F(AnalysisInfo, PipeDeviceAndHugeFileAreRefused) {
  // Opening a FIFO for reading waits for a writer, and /dev/zero never comes to an end, so a
  // reader that went ahead with either would hang. The link also shows that its target is judged,
  // not the link itself.
  ASSERT_EQ(mkfifo("pipe.ana", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "zero.ana");
  // The file starts with a valid setting, so a reader that took in only its beginning would change
  // d_time from 7 to 1.
  std::ofstream("huge.ana") << "a explicit\nd_time 1 END\n";
  // 2 << 30 is 2147483648 bytes, well over 64 MB. It is computed in 64 bits because it does not
  // fit an int.
  ASSERT_EQ(truncate("huge.ana", std::int64_t{2} << 30), 0);  // sparse: no disk is used
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {"pipe.txt", "ERROR: pipe.ana: not a regular file"},
      {"zero.txt", "ERROR: zero.ana: not a regular file"},
      {"huge.txt",
       "ERROR: huge.ana: the file is larger than 64 MB; it is not read\nFILE OPEN ERROR\n"},
  };
  for (const auto& c : cases) {
    std::strcpy(model_file_name, c.model);
    d_time = 7;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load_analysis_info()) << c.model;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(d_time, 7.0);
  }
}

TEST_F(AnalysisInfo, RigidWallsWithTheirPlaceholder) {
  // Both records have a name, a type, an axis, a side and four parameters, then the region and
  // three motions. An area takes six region numbers, 17 tokens in all; the cylinder takes five, 16
  // in all, and its sixth is filled in by the reader as "0.0".
  const std::string out = load(
      "a explicit\nRIGID_WALL\n"
      "floor area xy + 1e-3 0.3 0.1 1e9 -1 1 -2 2 0 0.5 0 0 -0.01*time\n"
      "pipe cylinder r - 2e-3 0.2 0.05 5e8 0 0 -1 0.25 3 0 0 0\n"
      "%\nd_time 1e-4 END\n");
  ASSERT_EQ(rigid_wall_num, 2);
  ASSERT_EQ(rigid_wall.size(), 2u);
  const RigidWall& floor = rigid_wall[0];
  EXPECT_EQ(floor.id, 0);
  EXPECT_STREQ(floor.name, "floor");
  EXPECT_EQ(floor.wall_type, 1);
  // A flat wall is stored by its normal, so "xy" becomes axis 2, that is z; the cylinder's "r"
  // becomes 3.
  EXPECT_EQ(floor.axis, 2);
  EXPECT_EQ(floor.side, 1);
  EXPECT_DOUBLE_EQ(floor.param[0], 1e-3);
  EXPECT_DOUBLE_EQ(floor.param[3], 1e9);
  EXPECT_DOUBLE_EQ(floor.region[0], -1);
  EXPECT_DOUBLE_EQ(floor.region[5], 0.5);
  EXPECT_STREQ(floor.motion_expr[2], "-0.01*time");
  const RigidWall& pipe = rigid_wall[1];
  EXPECT_EQ(pipe.id, 1);
  EXPECT_EQ(pipe.wall_type, 2);
  EXPECT_EQ(pipe.axis, 3);
  EXPECT_EQ(pipe.side, -1);
  EXPECT_DOUBLE_EQ(pipe.region[2], -1);
  EXPECT_DOUBLE_EQ(pipe.region[3], 0.25);
  EXPECT_DOUBLE_EQ(pipe.region[4], 3);
  EXPECT_DOUBLE_EQ(pipe.region[5], 0.0);
  EXPECT_STREQ(pipe.region_expr[5], "0.0");
  EXPECT_STREQ(pipe.motion_expr[0], "0");
  EXPECT_DOUBLE_EQ(d_time, 1e-4) << "the 16-token cylinder record must not shift the file";
  EXPECT_NE(out.find("RIGID_WALL\n  2\n  rigid_wall_num=2\n RIGID_WALL\n"
                     " 0: floor, area, xy\n"
                     "    1e-3[1.000e-03], 0.3[3.000e-01], 0.1[1.000e-01], 1e9[1.000e+09]\n"
                     "    -1.000e+00, 1.000e+00, -2.000e+00, 2.000e+00, 0.000e+00, 5.000e-01\n"
                     "    0, 0, -0.01*time\n"),
            std::string::npos)
      << out;
}

TEST_F(AnalysisInfo, VelocityRecordsOfEveryTarget) {
  // The target decides how many numbers follow the value: six bounds for an area, three for a part
  // and none for a rigid element. Records of all three kinds in a row show that none takes tokens
  // from the next.
  const std::string out = load(
      "a explicit\nINITIAL_VELOCITY\n"
      "push z area -2.5 0 1 0 1 0.9 1.1\n"
      "spin rz part wheel 12 0.5 0.25 0\n"
      "kick x rigid_element tip 3\n"
      "%\nVELOCITY_INPUT\n"
      "drive y rigid_element tip 0.1*time\n"
      "%\nend_time 0.5 END\n");
  ASSERT_EQ(initial_velocity_num, 3);
  const VelocityCondition& push = initial_velocity[0];
  EXPECT_EQ(push.dir, 2);
  // The targets are stored as 1 for area, 2 for rigid_element and 3 for part. Directions count x,
  // y, z from 0, and rz is 5.
  EXPECT_EQ(push.target, 1);
  EXPECT_DOUBLE_EQ(push.value, -2.5);
  EXPECT_DOUBLE_EQ(push.area[1], 1);
  EXPECT_DOUBLE_EQ(push.area[5], 1.1);
  const VelocityCondition& spin = initial_velocity[1];
  EXPECT_EQ(spin.id, 1);
  EXPECT_EQ(spin.dir, 5);
  EXPECT_EQ(spin.target, 3);
  EXPECT_STREQ(spin.target_object, "wheel");
  EXPECT_DOUBLE_EQ(spin.value, 12);
  // The three numbers of a part record fill the first places of area, and the places it does not
  // use must be 0.
  const double centre_area[6] = {0, 0.5, 0.25, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(spin.area[k], centre_area[k]) << k;
  const VelocityCondition& kick = initial_velocity[2];
  EXPECT_EQ(kick.dir, 0);
  EXPECT_EQ(kick.target, 2);
  EXPECT_STREQ(kick.target_object, "tip");
  EXPECT_DOUBLE_EQ(kick.value, 3);
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(kick.area[k], 0.0) << k;
  ASSERT_EQ(velocity_input_num, 1);
  EXPECT_STREQ(velocity_input[0].value_expr, "0.1*time");
  // Evaluated at the time before the reading (0.5); the reset to 0 comes at the end.
  EXPECT_DOUBLE_EQ(velocity_input[0].value, 0.05);
  EXPECT_EQ(velocity_input[0].dir, 1);
  EXPECT_DOUBLE_EQ(end_time, 0.5);
  EXPECT_NE(out.find(" INITIAL_VELOCITY\n 0: push, z, area, -2.5[-2.500e+00]\n"
                     "     0[0.000e+00], 1[1.000e+00], 0[0.000e+00], 1[1.000e+00], "
                     "0.9[9.000e-01], 1.1[1.100e+00]\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("VELOCITY_INPUT\n  1\n VELOCITY_INPUT\n 0: drive, y, rigid_element\n"
                     "    5.000e-02[0.1*time]\n"),
            std::string::npos)
      << out;
}

// A velocity written as a 284-character expression (the value 2) once became 0 with success: an
// expression that does not fit its field refuses the file for the explicit analysis, and a
// 255-character one is kept whole.
TEST_F(AnalysisInfo, AnExpressionIsKeptWholeOrTheFileIsRefused) {
  for (std::size_t length : {255u, 284u}) {
    // Builds a text of exactly the wanted length whose value stays 2. From one character, steps of
    // two reach 255 directly; for 284 they stop at 283, and a leading 0 makes up the last
    // character, which is why the message quotes "02+0+0".
    std::string e = "2";
    while (e.size() + 2 <= length) e += "+0";
    if (e.size() < length) e = "0" + e;
    const std::string out =
        load("a explicit\nINITIAL_VELOCITY\npush z area " + e + " 0 1 0 1 0 1\n%\nEND\n");
    ASSERT_EQ(e.size(), length);
    // The record is counted at both lengths; the refusal is shown by analysis_info_refused, not by
    // a missing record.
    ASSERT_EQ(initial_velocity_num, 1) << out;
    if (length == 255) {
      EXPECT_EQ(analysis_info_refused, 0) << out;
      EXPECT_DOUBLE_EQ(initial_velocity[0].value, 2.0);
    } else {
      EXPECT_EQ(analysis_info_refused, 1) << out;
      EXPECT_NE(out.find("velocity value \"02+0+0"), std::string::npos) << out;
      EXPECT_NE(out.find("ERROR: model.ana: a text does not fit its field"), std::string::npos);
    }
  }
}

TEST_F(AnalysisInfo, ElementContactAreaAndRoundRegions) {
  // Element_contact and ELEMENT_CONTACT differ only in case and are a switch and a section, so
  // keywords must be compared with regard to case. An area region has six numbers and leaves the
  // seventh at 0; round_z has seven. C_alfa after the section shows that both lengths were read in
  // full.
  const std::string out = load(
      "a explicit\nElement_contact on\nELEMENT_CONTACT\n"
      "box part area 1e8 0.1 1e-3 0.2 -1 1 -1 1 0 2\n"
      "ring all round_z 2e8 0.2 2e-3 0.3 0 0 0 0.4 0.6 -0.1 1.1\n"
      "%\nC_alfa 0.01 END\n");
  ASSERT_EQ(element_contact_num, 2);
  const ElementContact& box = element_contact_def[0];
  EXPECT_EQ(box.scope, 1);
  EXPECT_EQ(box.region_kind, 1);
  EXPECT_DOUBLE_EQ(box.param[0], 1e8);
  EXPECT_DOUBLE_EQ(box.param[3], 0.2);
  EXPECT_DOUBLE_EQ(box.region[5], 2);
  EXPECT_DOUBLE_EQ(box.region[6], 0.0);
  const ElementContact& ring = element_contact_def[1];
  EXPECT_EQ(ring.id, 1);
  EXPECT_EQ(ring.scope, 0);
  EXPECT_EQ(ring.region_kind, 2);
  EXPECT_DOUBLE_EQ(ring.region[3], 0.4);
  EXPECT_DOUBLE_EQ(ring.region[6], 1.1);
  EXPECT_DOUBLE_EQ(C_alfa, 0.01);
  EXPECT_NE(out.find(" ELEMENT_CONTACT\n 0: box, part[1],  area[1], 1e8[1.000e+08], "
                     "0.1[1.000e-01], 1e-3[1.000e-03], 0.2[2.000e-01]\n"
                     "     -1.000e+00, 1.000e+00, -1.000e+00, 1.000e+00, 0.000e+00, 2.000e+00, "
                     "0.000e+00\n"),
            std::string::npos)
      << out;
}

TEST_F(AnalysisInfo, ASectionReadAgainReplacesItsTable) {
  // The text has no line breaks, as records are told apart by their number of tokens. The second
  // section must drop w1 and w2, and its ids start at 0 again.
  load(
      "a explicit RIGID_WALL w1 plane x - 1 0 0 1 0 0 0 1 0 1 0 0 0 "
      "w2 plane y + 1 0 0 1 0 0 0 1 0 1 0 0 0 % RIGID_WALL w3 plane z + 1 0 0 1 0 0 0 1 0 1 0 0 0 "
      "% END");
  ASSERT_EQ(rigid_wall_num, 1);
  ASSERT_EQ(rigid_wall.size(), 1u);
  EXPECT_STREQ(rigid_wall[0].name, "w3");
  EXPECT_EQ(rigid_wall[0].id, 0);
}

TEST_F(AnalysisInfo, EndOfFileInsideASectionKeepsTheCompleteRecords) {
  // The record "half" stops after two of its six bounds and is dropped. Records are counted from
  // 0, so the message calls it record 1, while the table holds just the one before it.
  const std::string out =
      load("a explicit\nINITIAL_VELOCITY\npush z area -2.5 0 1 0 1 0.9 1.1\nhalf x area 1 0 1\n");
  ASSERT_EQ(initial_velocity_num, 1);
  EXPECT_STREQ(initial_velocity[0].name, "push");
  EXPECT_NE(out.find("model.ana: the file ends inside record 1 of INITIAL_VELOCITY"),
            std::string::npos)
      << out;
  EXPECT_DOUBLE_EQ(quarzel::time, 0.0);
  // A section that ends before its first record is no error and gives an empty table.
  load("a explicit\nELEMENT_CONTACT\n");
  EXPECT_EQ(element_contact_num, 0);
}

}  // namespace

namespace {

TEST_F(AnalysisInfo, BundledExampleOfTheUserGuide) {
  // The model is named by its path in the source tree, so the .ana file is looked for beside it
  // there and not in the test's work directory.
  std::strcpy(model_file_name, quarzel_test::source_path("data/vol_cylinder.txt").c_str());
  material = {make_material("STEEL")};
  material_num = 1;
  // A start value other than the expected -1 and 0, so the check on gravity passes only if the
  // file itself switches it off.
  gravity_axis = 2;
  gravity_sign = -1;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load_analysis_info());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(d_time, 1e-7);
  EXPECT_DOUBLE_EQ(end_time, 2e-3);
  EXPECT_EQ(output_frequency, 100);
  EXPECT_DOUBLE_EQ(C_alfa, 0.0);
  EXPECT_EQ(gravity_axis, -1);
  EXPECT_EQ(gravity_sign, 0);
  EXPECT_EQ(plastic_analysis, 0);
  EXPECT_EQ(element_contact, 0);
  EXPECT_DOUBLE_EQ(material[0].G, 7.923e10);
  EXPECT_DOUBLE_EQ(material[0].Sy, 2.35e8);
  // The note after END is not read.
  EXPECT_EQ(out.substr(out.size() - 4), "END\n") << out;
}

}  // namespace
