// The bundled eigen models give the numbers their files state, from beam theory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

// Loads data/<name> from the source tree and runs the eigen analysis by the given method; the
// requested frequencies in display order.
std::vector<double> run_bundled_eigen(const std::string& name, int method) {
  // A file without a support section keeps the supports of the model loaded before it.
  quarzel_test::reset_store();
  std::strcpy(model_file_name, quarzel_test::source_path("data/" + name).c_str());
  quarzel_test::static_settings(1e6, "LMAX");
  C_EIGEN_SHIFT = 0.001;
  N_THREADS = 2;
  testing::internal::CaptureStdout();
  load_model();
  ana_type = AnalysisType::eigen;
  eigen_method = static_cast<EigenMethod>(method);
  const bool ok = run_static_eigen();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  std::vector<double> f;
  for (int k = 0; ok && k < mode_num; k++) f.push_back(n_freq[mode_order[k]]);
  return f;
}

TEST(EigenBundledModels, CantileverBendingPairs) {
  for (int method : {2, 3}) {
    quarzel_test::ScopedWorkDir dir;
    const std::vector<double> f = run_bundled_eigen("cantilever_eigen.txt", method);
    ASSERT_EQ(f.size(), 4u);
    // Timoshenko values of the file's comment; the mesh lies within 0.5% above them.
    const double beam[2] = {2.0857, 12.968};
    for (int b = 0; b < 2; b++)
      for (int k = 2 * b; k < 2 * b + 2; k++) {
        EXPECT_GT(f[k], beam[b]) << method << ":" << k;
        EXPECT_LT(f[k], 1.005 * beam[b]) << method << ":" << k;
      }
  }
}

TEST(EigenBundledModels, FreeBarRigidModesThenBending) {
  for (int method : {2, 3}) {
    quarzel_test::ScopedWorkDir dir;
    const std::vector<double> f = run_bundled_eigen("free_bar_modal.txt", method);
    ASSERT_EQ(f.size(), 8u);
    for (int k = 0; k < 6; k++) EXPECT_LT(f[k], 0.01) << method << ": rigid mode " << k;
    for (int k = 6; k < 8; k++) EXPECT_NEAR(f[k] / 65.8, 1.0, 0.005) << method << ":" << k;
  }
}

}  // namespace
