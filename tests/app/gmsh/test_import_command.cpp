// quarzel --import as a user runs it, and the model it writes run in batch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/analysis_commands.h"
#include "app/program_run.h"
#include "common/gmsh_fixtures.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/text_field.h"
#include "results/vtk_read_back.h"

namespace {

using namespace quarzel;
using quarzel_test::run_quarzel;

// A file that cannot be opened gives an empty string here, not an error, so a test comparing
// contents should also know that the file was written.
std::string file_text(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both paths on the target side are relative, so the scratch directory must be in place before
// this runs. The copy throws if the target is already there, which limits it to one call per
// directory.
void install_bundled_settings() {
  std::filesystem::create_directories("setting");
  std::filesystem::copy_file(quarzel_test::source_path("setting/setting.txt"),
                             "setting/setting.txt");
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A CAD file becomes a model of one steel part with empty supports and loads, which loads
// like any model and exports its mesh alone to ParaView from a check.
TEST(ImportCommand, CadFileBecomesAModelThatChecksAndExportsItsMesh) {
  quarzel_test::ScopedWorkDir dir;
  install_bundled_settings();
  quarzel_test::make_cylinder_files("cyl", 0.1, 1.0, 0.05, 2);
  const auto made =
      run_quarzel({"--import", "cyl.step", "--size", "0.05", "--unit", "m", "-o", "bar.txt"});
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string model = file_text("bar.txt");
  // One string runs from the material line to END, so the check also fixes the order of the
  // sections and that nothing stands between the headers of supports and loads and their closing
  // %. The part is named after the CAD file, cyl, while the model file takes its name from -o.
  EXPECT_TRUE(contains(model,
                       "STEEL 7800 2.06e11 0.3\n%\npart_info\n  cyl gray STEEL CAD "
                       "cyl.step m 0.05 0 TET10 0 0 0 0 0 0\n%\nboundary_condition\n%\n"
                       "apply_force\n%\nEND\n"))
      << model;
  EXPECT_TRUE(contains(model, "To analyse the part, fill in")) << model;
  const auto checked = run_quarzel({"--batch", "check", "bar.txt", "--vtk", "vtk"});
  ASSERT_EQ(checked.status, 0) << checked.out;
  // The program ran as a separate process and left nothing in this one's store. The same model is
  // loaded here to get the element and point counts that the exported grid is compared with.
  quarzel_test::reset_store();
  copy_text(model_file_name, "bar.txt", "model file name");
  testing::internal::CaptureStdout();
  const bool loaded = load_model();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded);
  bool have_vtk = true;
  const std::vector<quarzel_test::Grid> grids =
      quarzel_test::read_back("vtk/bar.pvd", true, have_vtk);
  // The skip comes this late so that the import and the batch check are still tested on a machine
  // without VTK.
  if (!have_vtk) GTEST_SKIP() << "VTK's Python is not installed";
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].cells, element_num);
  EXPECT_EQ(grids[0].points, point_num);
  EXPECT_TRUE(grids[0].point.empty());
  EXPECT_EQ(grids[0].cell[0].first, 24);  // VTK's quadratic tetrahedron
}

// A model named after the file is not written over; files of no known kind, or that cannot be
// read, leave no model behind; a bad option line is a usage error.
TEST(ImportCommand, RefusalsLeaveNoModelBehind) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::make_cylinder_files("cyl", 0.1, 1.0, 0.05, 1);
  // With no -o the model takes the mesh file's name with .txt in place of .msh, which is what
  // makes the second run below collide with it.
  ASSERT_EQ(run_quarzel({"--import", "cyl_41.msh"}).status, 0);
  const std::string first = file_text("cyl_41.txt");
  EXPECT_TRUE(contains(first, "cyl_41 gray STEEL MSH cyl_41.msh m * 0 0 0 0 0 0")) << first;
  const auto again = run_quarzel({"--import", "cyl_41.msh"});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(contains(again.out, "cyl_41.txt exists already")) << again.out;
  EXPECT_EQ(file_text("cyl_41.txt"), first);
  std::ofstream("notes.txt") << "not a mesh\n";
  // Status 1 goes with input that cannot become a model, 2 with a wrong command line; an empty
  // not_written means that there is no output name to look for. The size 0.0001 is 500 times
  // smaller than the first test's 0.05, so filling the solid takes about 500 cubed, or 1.25e8,
  // times as many elements.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
    const char* not_written;
  } cases[] = {
      {{"--import", "notes.dat", "-o", "m1.txt"}, 1, "unknown format", "m1.txt"},
      {{"--import", "absent.msh", "-o", "m2.txt"}, 1, "the file cannot be opened", "m2.txt"},
      {{"--import", "cyl.step", "--size", "0.0001", "--unit", "m", "-o", "m3.txt"},
       1,
       "more than the limit",
       "m3.txt"},
      {{"--import"}, 2, "--import needs a file", ""},
      {{"--import", "cyl.step", "--order", "3"}, 2, "--order takes 1 or 2, not 3", ""},
      {{"--import", "cyl.step", "--size", "-1"}, 2, "--size -1 is not a number above 0", ""},
      {{"--import", "cyl.step", "--size", "0.1", "--size", "0.2"}, 2, "--size given twice", ""},
      {{"--import", "cyl.step", "--colour", "red"}, 2, "unknown option --colour", ""},
      {{"--import", "cyl.step", "--hex", "--order", "2"}, 2, "no --order 2", ""},
  };
  for (const auto& c : cases) {
    // The last argument differs in each case, so it is enough to tell which one failed.
    SCOPED_TRACE(c.args.back());
    const auto run = run_quarzel(c.args);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_TRUE(contains(run.out, c.message)) << run.out;
    if (*c.not_written) {
      EXPECT_FALSE(std::filesystem::exists(c.not_written));
    }
  }
}

// A model whose mesh part is refused leaves the model loaded before as it was.
TEST(ImportCommand, RefusedPartKeepsThePreviousModel) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::reset_store();
  std::ofstream("good.txt") << "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
                               "  block gray STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0\n%\nEND\n";
  std::ofstream("bad.txt") << "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n"
                              "  cyl gray STEEL MSH absent.msh m * 0 0 0 0 0 0\n%\nEND\n";
  testing::internal::CaptureStdout();
  copy_text(model_file_name, "good.txt", "model file name");
  const bool good = update_model();
  // This has to be a copy taken between the two updates, since the second one works on the same
  // store.
  const std::vector<double> nodes = node_xyz;
  copy_text(model_file_name, "bad.txt", "model file name");
  const bool bad = update_model();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(good) << out;
  EXPECT_FALSE(bad);
  EXPECT_TRUE(contains(out, "ERROR: bad.txt: part cyl: absent.msh: the file cannot be opened"))
      << out;
  // The good block is cut 2 x 2 x 2, which gives 8 elements. The nodes are then compared exactly,
  // as a refused model must not touch them even by rounding.
  EXPECT_EQ(element_num, 8);
  EXPECT_EQ(node_xyz, nodes);
}

}  // namespace
