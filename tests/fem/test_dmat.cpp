// The elasticity table against Lame's constants, one 6 x 6 per material, and the warning for
// constants that give no valid material.
#include <gtest/gtest.h>

#include <string>

#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

TEST(MakeDmat, IsotropicLawPerMaterialAndWarningsForInvalidConstants) {
  struct Mat {
    double E, nu;
    bool valid;
  };
  const std::vector<Mat> mats = {{210e9, 0.3, true},
                                 {1.0, 0.0, true},
                                 {5e6, 0.49, true},
                                 {70e9, 0.5, false},
                                 {-1.0, 0.2, false}};
  material.assign(mats.size(), Material{});
  for (size_t m = 0; m < mats.size(); m++) {
    material[m].E = mats[m].E;
    material[m].nyu = mats[m].nu;
    std::snprintf(material[m].name, sizeof material[m].name, "mat%zu", m);
  }
  material_num = static_cast<int>(mats.size());
  DmatTable D;
  testing::internal::CaptureStdout();
  make_Dmat(D);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(out.size() - 5), "Dmat\n");
  ASSERT_EQ(D.dim3(), material_num);
  for (size_t m = 0; m < mats.size(); m++) {
    const std::string tag = "material " + std::to_string(m + 1) + " (mat" + std::to_string(m) + ")";
    EXPECT_EQ(out.find(tag) != std::string::npos, !mats[m].valid) << tag;
    if (!mats[m].valid) continue;
    // D times each unit strain is the isotropic stress of that strain.
    for (int j = 0; j < 6; j++) {
      std::array<double, 6> e{};
      e[j] = 1.0;
      const auto s = isotropic_stress(mats[m].E, mats[m].nu, e);
      for (int i = 0; i < 6; i++)
        EXPECT_NEAR(D[i][j][m], s[i], 1e-12 * mats[m].E) << m << ":" << i << j;
    }
  }
}
