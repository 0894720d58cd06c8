// The element loop into compressed rows agrees entry by entry with a dense assembly of the
// same element matrices, for each element type.
#include <gtest/gtest.h>

#include "fem_fixtures.h"
#include "model/settings.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

std::array<double, 3> skewed(int i, int j, int k) {
  return {1.0 * i + 0.1 * j * k, 0.8 * j + 0.05 * i, 1.2 * k - 0.1 * i * j};
}

}  // namespace

TEST(CalculateKMSparse, MatchesDenseAssemblyForEveryElementType) {
  const Mesh tets = tetra4_grid(2, 1, 2, skewed, true);
  const std::vector<std::pair<const char*, Mesh>> meshes = {
      {"hexa8", hexa_grid(2, 2, 1, skewed)}, {"tetra4", tets}, {"tetra10", tetra10_from(tets)}};
  for (const auto& [name, mesh] : meshes) {
    SCOPED_TRACE(name);
    install_material(5.0, 0.2, 3.0);
    install_mesh(mesh);
    DmatTable D;
    make_Dmat(D);
    TNT::Array2D<double> Kd, Md;
    assemble_dense(D, Kd, Md);
    const CompressedRowsOfMesh r = rows_of_installed_mesh();
    std::vector<double> K(r.cols.size(), 0.0), M(r.cols.size(), 0.0);
    testing::internal::CaptureStdout();
    calculate_KM_sparse(r.row_len.data(), r.row_start.data(), r.cols.data(), K.data(), M.data(), D,
                        mesh.npe);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("    k=0/", 0), 0u);
    const std::string tail = " Calculate K,M sparse Complete\n";
    // Keeps the unsigned subtraction below from wrapping round when the output is shorter than the
    // tail.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_NE(out.find("[s]\n"), std::string::npos);

    const int n = 3 * point_num;
    // Stiffness and mass differ in scale, so each tolerance is relative to the largest entry of
    // its own dense matrix.
    const double k_tol = 1e-12 * max_abs(Kd), m_tol = 1e-12 * max_abs(Md);
    std::vector<bool> stored(static_cast<size_t>(n) * n, false);
    for (int row = 0; row < n; row++)
      for (int k = r.row_start[row]; k < r.row_start[row] + r.row_len[row]; k++) {
        const int col = r.cols[k];
        stored[static_cast<size_t>(row) * n + col] = true;
        ASSERT_NEAR(K[k], Kd[row][col], k_tol) << row << "," << col;
        ASSERT_NEAR(M[k], Md[row][col], m_tol) << row << "," << col;
      }
    // The loop above visits stored entries only, so a coupling left out of the row pattern would
    // pass it unnoticed; here it shows up as a nonzero dense stiffness.
    for (int row = 0; row < n; row++)
      for (int col = 0; col < n; col++)
        if (!stored[static_cast<size_t>(row) * n + col]) {
          ASSERT_EQ(Kd[row][col], 0.0);
        }
  }
}

TEST(CalculateKMSparse, SeveralThreadsGiveTheOneThreadSumsBitForBit) {
  const Mesh tets = tetra4_grid(5, 4, 4, skewed, false);
  const std::vector<std::pair<const char*, Mesh>> meshes = {
      {"hexa8", hexa_grid(9, 7, 6, skewed)}, {"tetra4", tets}, {"tetra10", tetra10_from(tets)}};
  const int saved_threads = N_THREADS;
  for (const auto& [name, mesh] : meshes) {
    SCOPED_TRACE(name);
    install_material(5.0, 0.2, 3.0);
    install_mesh(mesh);
    ASSERT_GT(element_num, 64 * 5);  // more than one chunk of work at five threads
    DmatTable D;
    make_Dmat(D);
    const CompressedRowsOfMesh r = rows_of_installed_mesh();
    // Index 0 holds the one-thread run, the reference for the others. Each run gets its own
    // zero-filled arrays, so no sums carry over from one thread count to the next.
    std::vector<std::vector<double>> K, M;
    for (int threads : {1, 3, 5}) {
      N_THREADS = threads;
      K.emplace_back(r.cols.size(), 0.0);
      M.emplace_back(r.cols.size(), 0.0);
      testing::internal::CaptureStdout();
      calculate_KM_sparse(r.row_len.data(), r.row_start.data(), r.cols.data(), K.back().data(),
                          M.back().data(), D, mesh.npe);
      testing::internal::GetCapturedStdout();
    }
    for (size_t t = 1; t < K.size(); t++) {
      // No tolerance is allowed: floating-point addition is not associative, so adding the same
      // element contributions in another order can change the last bits. The vector comparison
      // uses ==, under which 0.0 equals -0.0.
      EXPECT_TRUE(K[t] == K[0]) << "stiffness differs with run " << t;
      EXPECT_TRUE(M[t] == M[0]) << "mass differs with run " << t;
    }
  }
  N_THREADS = saved_threads;
}
