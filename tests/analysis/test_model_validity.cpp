// Models that no analysis may assemble, read from model files as a user writes them: materials
// without a positive definite elasticity and parts whose sizes turn their elements inside out.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

struct ModelRun {
  bool loaded = false, ok = false;
  std::string out;
};

ModelRun load_and_run(const std::string& material, const std::string& part, int type) {
  std::ofstream("m.txt") << "material_info\n  " << material << "\n%\npart_info\n  " << part
                         << "\n%\nboundary_condition\n  clamp xy inf 0 0 0 0 0 0\n%\n"
                            "apply_force\n  tip area x 100 -1 2 -1 2 0.2 0.2\n%\nEND\n";
  ModelRun r;
  testing::internal::CaptureStdout();
  set_startup_defaults();
  copy_text(model_file_name, "m.txt", "model file name");
  r.loaded = load_model();
  quarzel_test::static_settings();
  ana_type = static_cast<AnalysisType>(type);
  eigen_method = EigenMethod::lanczos;
  if (r.loaded) r.ok = run_static_eigen();
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

const char* kSteel = "STEEL 7800 2.06e11 0.3";
const char* kBlock = "blk red STEEL RECT 0.1 0.1 0.2 2 2 4 0 0 0 0 0 0";

struct InvalidCase {
  const char* name;
  const char* material;
  const char* part;
  const char* message;
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const InvalidCase& c, std::ostream* os) {
  *os << c.name;
}

class InvalidModel : public testing::TestWithParam<InvalidCase> {};

// Both the static and the eigen analysis refuse the model before assembly, with one message
// naming the material or part, the count and the first element; no result file is written.
TEST_P(InvalidModel, IsRefusedBeforeAssembly) {
  for (int type : {1, 0}) {
    quarzel_test::ScopedWorkDir dir;
    const ModelRun r = load_and_run(GetParam().material, GetParam().part, type);
    ASSERT_TRUE(r.loaded) << r.out;
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("The analysis is not started: the model has invalid materials or elements"),
        std::string::npos);
    EXPECT_EQ(r.out.find("Make [K],[M]"), std::string::npos) << r.out;
    EXPECT_FALSE(std::ifstream("log/result_m.txt").good());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, InvalidModel,
    testing::Values(
        InvalidCase{
            "negative_young_modulus", "STEEL 7800 -2.06e11 0.3", kBlock,
            "Error: material 1 (STEEL): Young's modulus E=-2.060000e+11 is not a positive number; "
            "16 elements use it (the first is element 1)"},
        InvalidCase{
            "zero_young_modulus_and_poisson_one_half", "STEEL 7800 0 0.5", kBlock,
            "Error: material 1 (STEEL): Young's modulus E=0.000000e+00 is not a positive number; "
            "Poisson's ratio nyu=5.000000e-01 is not between -1 and 0.5; 16 elements"},
        InvalidCase{"poisson_below_minus_one", "STEEL 7800 2.06e11 -1.5", kBlock,
                    "Poisson's ratio nyu=-1.500000e+00 is not between -1 and 0.5"},
        // The top edge of the section runs back past the bottom one: the quadrilateral crosses
        // itself.
        InvalidCase{
            "bow_tie_trapezoid", kSteel,
            "p orange STEEL TRAPEZOID 0.1 0 -0.2 0.05 0.2 4 2 8 0 0 0 0 0 0",
            "Error: part 1 (p): 32 elements are inverted or folded (the first is element 1)"},
        // A wall thicker than the radius puts the inner ring on the far side of the axis.
        InvalidCase{
            "hollow_cylinder_wall_past_the_axis", kSteel,
            "p yellow STEEL HOLLOWCYLI 0.05 0.08 0.2 4 2 8 0 0 0 0 0 0",
            "Error: part 1 (p): 128 elements are inverted or folded (the first is element 17)"}),
    [](const testing::TestParamInfo<InvalidCase>& test) { return std::string(test.param.name); });

// A Poisson's ratio within 1e-6 of 0.5 is allowed with a warning (the elements will lock).
TEST(ModelValidity, NearlyIncompressibleMaterialIsAWarning) {
  quarzel_test::ScopedWorkDir dir;
  const ModelRun r = load_and_run("RUBBER 1000 1e7 0.4999995",
                                  "blk red RUBBER RECT 0.1 0.1 0.2 1 1 2 0 0 0 0 0 0", 1);
  ASSERT_TRUE(r.loaded) << r.out;
  EXPECT_TRUE(r.ok) << r.out;
  EXPECT_NE(
      r.out.find("Warning: material 1 (RUBBER): Poisson's ratio nyu=0.499999500 is within 1e-6 of "
                 "0.5; the material is nearly incompressible and the elements will lock"),
      std::string::npos)
      << r.out;
}

}  // namespace
