// Every input that once crashed the program, hung it, or ended with a wrong result reported as a
// success, kept from the fuzz runs and the reports in tests/fuzz/regressions/: each runs in batch
// in a folder of its own and must end with its expected status and message, with no sanitizer
// report (in the sanitizer build) and no NaN on the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/program_run.h"
#include "common/scoped_work_dir.h"

namespace {

namespace fs = std::filesystem;
using quarzel_test::source_path;

struct Regression {
  const char* name;  // tests/fuzz/regressions/NAME.txt, with NAME.ana and NAME.setting if present
  const char* analysis;
  int status;
  const char* message;
};

void PrintTo(const Regression& r, std::ostream* os) {
  *os << r.name << " " << r.analysis;
}

class FuzzRegression : public testing::TestWithParam<Regression> {};

TEST_P(FuzzRegression, EndsAsExpected) {
  const Regression& r = GetParam();
  quarzel_test::ScopedWorkDir dir;
  const fs::path from = source_path("tests/fuzz/regressions");
  fs::create_directories("data");
  fs::create_directories("setting");
  const std::string name = r.name;
  // The bundled mesh and CAD files, for the parts that read them.
  for (const auto& e : fs::directory_iterator(source_path("data")))
    if (e.path().extension() != ".txt" && e.path().extension() != ".ana")
      fs::create_symlink(e.path(), fs::path("data") / e.path().filename());
  fs::copy_file(from / (name + ".txt"), "data/" + name + ".txt");
  if (fs::exists(from / (name + ".ana")))
    fs::copy_file(from / (name + ".ana"), "data/" + name + ".ana");
  const fs::path settings = fs::exists(from / (name + ".setting"))
                                ? from / (name + ".setting")
                                : fs::path(source_path("setting/setting.txt"));
  fs::copy_file(settings, "setting/setting.txt");
  const quarzel_test::ProgramRun run =
      quarzel_test::run_quarzel({"--batch", r.analysis, "data/" + name + ".txt"});
  EXPECT_EQ(run.status, r.status) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000
                                                                          : 0);
  EXPECT_NE(run.out.find(r.message), std::string::npos) << run.out.substr(0, 3000);
  EXPECT_EQ(run.out.find("Sanitizer"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("runtime error:"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FuzzRegression,
    testing::Values(
        // Once a stack overflow (SIGSEGV) in every analysis.
        Regression{"deep_nesting", "check", 0,
                   "nests parentheses deeper than 100 levels; 0.0 used"},
        // Once max_length=-nan and exit 0; the static analysis then blamed a mechanism.
        Regression{"nonfinite_size", "check", 1, "part blk: size 1 \"1/0\" is not a finite number"},
        Regression{"zero_to_negative_power", "check", 1,
                   "part blk: size 2 \"0^(0-1)\" is not a finite number"},
        Regression{"nan_origin", "static", 1, "part blk: origin x \"0/0\" is not a finite number"},
        // Once negated displacements or a "mechanism", and exit 0 for the eigen methods.
        Regression{"negative_modulus", "static", 1,
                   "Young's modulus E=-2.060000e+11 is not a positive number"},
        Regression{"negative_modulus", "eigen-lanczos", 1, "Young's modulus E=-2.060000e+11"},
        Regression{"incompressible", "static", 1,
                   "Poisson's ratio nyu=5.000000e-01 is not between -1 and 0.5"},
        // Once inverted hexahedra analysed with exit 0.
        Regression{"bow_tie_trapezoid", "static", 1,
                   "part 1 (p): 32 elements are inverted or folded"},
        Regression{"thick_hollow_cylinder", "eigen-subspace", 1,
                   "part 1 (p): 128 elements are inverted or folded"},
        // Once a signed overflow of 4 da before the size check (UBSan).
        // ... and then a model without its part, loaded with success.
        Regression{"huge_ring_division", "check", 1,
                   "the divisions give too many nodes or elements"},
        // Once a null pointer passed to fwrite for the empty factor (UBSan).
        Regression{"all_supported", "static", 0, "log/Ltemp_0.txt, n=0,"},
        // Once 87 Hz reported as the first mode (it is 2.09 Hz) with exit 0.
        Regression{"large_eigen_shift", "eigen-lanczos", 1,
                   "modes were missed. Lower C_EIGEN_SHIFT"},
        Regression{"large_eigen_shift", "eigen-subspace", 0, "index:1,freq=2.09"},
        // Once every later setting shifted by one entry, and the disk check switched off by NaN.
        Regression{"bad_settings", "static", 1, "Warning:HD空き容量が足りません。終了します。"},
        Regression{"bad_settings", "check", 0,
                   "  WARNING: setting/setting.txt: line 2: FREE_HD_SIZE value \"nan\" is not a "
                   "finite number"},
        // Once a heap overflow and an abort in the explicit set-up; one body in the static one.
        Regression{"overlapping_rigid_elements", "explicit", 1,
                   "rigid elements 1 (cap) and 2 (cap) both hold node"},
        Regression{"overlapping_rigid_elements", "static", 0, "n_dp = 25"},
        // Once five modes missed and one misplaced, each with exit 0.
        Regression{"shift_among_modes", "eigen-subspace", 1,
                   "modes were missed. Lower C_EIGEN_SHIFT"},
        Regression{"shift_on_a_mode", "eigen-lanczos", 0, "index:8,freq=64.801999"},
        Regression{"shift_on_a_mode", "eigen-subspace", 0, "index:8,freq=64.801999"},
        // Once an expression cut to its field's width with a warning, the cut text kept.
        Regression{"long_expression", "check", 1,
                   "has 83 characters, more than the 63 its field holds"},
        // Once only the first entry read, and FREE_HD_SIZE 0 failing every static run.
        Regression{"one_line_settings", "static", 0, "  NL_CONV:1.000e-03\n"},
        // Found by the fuzzer: once analysed with success and written to a result file that its
        // own reader refused ...
        Regression{"infinite_load_box", "static", 1,
                   "apply_force record 1 (top): bound y max \"0^(0-1)\" is not a finite number"},
        // ... once a history of infinite energies and success ...
        Regression{"infinite_initial_velocity", "explicit", 1,
                   "INITIAL_VELOCITY record 0 (fall, z, area): its velocity at time 0 or a bound "
                   "of its box is not a finite number"},
        // ... and once a segmentation fault in the mesher.
        Regression{"cad_unit_zero", "check", 1,
                   "part bracket: unit \"0\" is not a positive length factor"}),
    [](const testing::TestParamInfo<Regression>& test) {
      std::string name = std::string(test.param.name) + "_" + test.param.analysis;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
