// The BLAS under the sparse solver: OpenBLAS's OpenMP build whatever the system's libblas.so.3
// names, on the threads loaded_blas gives it, with the one-thread solutions to 1e-12, and the
// caller's default OpenMP team left as it was (N_THREADS MAX reads it).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "solver/sparse_cholesky.h"
#include "sparse_fixtures.h"

namespace {

using namespace quarzel;
using quarzel_test::DenseMatrix;

int default_team() {
  int n = 0;
#pragma omp parallel
  {
#pragma omp single
    n = omp_get_num_threads();
  }
  return n;
}

TEST(BlasThreads, OpenMpBuildOfOpenBlasIsLoaded) {
  for (int threads : {3, 1}) {
    const std::string blas = loaded_blas(threads);
    EXPECT_NE(blas.find("/openblas-openmp/"), std::string::npos) << blas;
    EXPECT_NE(blas.find("USE_OPENMP"), std::string::npos) << blas;
    EXPECT_NE(blas.find(", " + std::to_string(threads) + " threads)"), std::string::npos) << blas;
  }
}

// A dense matrix is one supernode of 600 columns, which the BLAS cuts among its threads: the
// solutions on 1, 2 and 4 threads agree to 1e-12 relative and with a dense elimination, and
// the default team is the same after each factorisation and solution as before.
// The sparse solution of the dense matrix's system on `threads` BLAS threads, from the calling
// thread; the console lines of the analysis are swallowed.
std::vector<double> threaded_solution(const CompressedRows& rows, const std::vector<double>& values,
                                      const std::vector<double>& b, int threads) {
  loaded_blas(threads);
  SparseEstimate estimate;
  SparseCholeskyPtr s = sparse_analyse(rows, static_cast<int>(b.size()), estimate);
  std::vector<double> x;
  if (s != nullptr && sparse_factorise(*s, values, 0.0).ok) {
    x.resize(b.size());
    if (!sparse_solve(*s, x.data(), b.data(), 1)) x.clear();
  }
  loaded_blas(1);
  return x;
}

TEST(BlasThreads, ThreadedFactorAgreesWithOneThread) {
  const DenseMatrix A = quarzel_test::node_banded_spd(200, 200, 1.0, 7u);
  std::vector<double> values;
  const CompressedRows rows = quarzel_test::rows_from_dense(A, values);
  std::vector<double> b(A.n);
  for (int i = 0; i < A.n; i++) b[i] = std::cos(0.11 * i) + 0.3;
  const std::vector<double> exact = quarzel_test::dense_solve(A, b);
  double size = 0.0;
  for (double v : exact) size = std::max(size, std::fabs(v));

  const int team = default_team();
  std::vector<double> one_thread;
  for (int threads : {1, 2, 4}) {
    testing::internal::CaptureStdout();
    const std::vector<double> x = threaded_solution(rows, values, b, threads);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(x.size(), b.size()) << threads << " threads";
    EXPECT_EQ(default_team(), team) << threads << " threads";
    EXPECT_LT(quarzel_test::max_abs_diff(x, exact), 1e-10 * size) << threads << " threads";
    if (one_thread.empty()) {
      one_thread = x;
      continue;
    }
    const double diff = quarzel_test::max_abs_diff(x, one_thread);
    EXPECT_LE(diff, 1e-12 * size) << threads << " threads";
    std::printf("    1 and %d threads differ by %.2e relative\n", threads, diff / size);
  }
}

// The window runs its analyses on a worker thread of its own, outside any OpenMP team: there the
// threaded factorisation gives the main thread's solution to 1e-12 as well.
TEST(BlasThreads, WorkerThreadFactorAgreesWithTheMainThread) {
  const DenseMatrix A = quarzel_test::node_banded_spd(200, 200, 1.0, 7u);
  std::vector<double> values;
  const CompressedRows rows = quarzel_test::rows_from_dense(A, values);
  std::vector<double> b(A.n);
  for (int i = 0; i < A.n; i++) b[i] = std::sin(0.07 * i) - 0.2;
  testing::internal::CaptureStdout();
  const std::vector<double> main_thread = threaded_solution(rows, values, b, 1);
  std::vector<double> worker;
  std::thread([&] { worker = threaded_solution(rows, values, b, 4); }).join();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(main_thread.size(), b.size());
  ASSERT_EQ(worker.size(), b.size());
  double size = 0.0;
  for (double v : main_thread) size = std::max(size, std::fabs(v));
  EXPECT_LE(quarzel_test::max_abs_diff(worker, main_thread), 1e-12 * size);
}

}  // namespace
