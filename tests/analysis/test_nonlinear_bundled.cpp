#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "analysis/nonlinear_static.h"
#include "common/scoped_work_dir.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

// The bundled elastica cantilever against the elastica of a fixed end load P L^2 / EI = 1 that
// its text states (tip deflection 0.30172 L, shortening 0.05643 L): its incompatible-mode
// hexahedra are within 0.5 % of both (the strip's shear adds 0.15 % to the deflection).
TEST(NonlinearBundledModels, ElasticaCantileverMatchesItsText) {
  quarzel_test::ScopedWorkDir dir;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(quarzel_test::load_bundled_elastica());
  const bool ok = nonlinear_static().ok;
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << log.substr(log.size() - 3000);
  ASSERT_EQ(mode_num, 20);
  const double L = 0.2;
  double u[3] = {0, 0, 0};
  int count = 0;
  for (int n = 0; n < point_num; n++)
    if (std::fabs(node_xyz[3 * n + 2] - L) < 1e-9) {
      for (int a = 0; a < 3; a++) u[a] += mode_vec[static_cast<size_t>(19) * fn_free + 3 * n + a];
      count++;
    }
  ASSERT_EQ(count, 9);
  EXPECT_NEAR(u[0] / count / L, 0.30172, 0.005 * 0.30172);
  EXPECT_NEAR(-u[2] / count / L, 0.05643, 0.005 * 0.05643);
}

}  // namespace
