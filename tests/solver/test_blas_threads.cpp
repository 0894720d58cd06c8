// The BLAS under the sparse solver: OpenBLAS's OpenMP build whatever the system's libblas.so.3
// names, every call on one thread while the factorisation's tiles are spread over the threads,
// which give the one-thread bits, and the caller's default OpenMP team left as it was (N_THREADS
// MAX reads it).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/busy_loop.h"
#include "model/settings.h"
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

// The sparse solution of the dense matrix's system on N_THREADS `threads`, from the calling
// thread; the console lines of the analysis are swallowed.
std::vector<double> threaded_solution(const CompressedRows& rows, const std::vector<double>& values,
                                      const std::vector<double>& b, int threads) {
  const int saved = N_THREADS;
  N_THREADS = threads;
  SparseEstimate estimate;
  SparseCholeskyPtr s = sparse_analyse(rows, static_cast<int>(b.size()), estimate);
  std::vector<double> x;
  if (s != nullptr && sparse_factorise(*s, values, 0.0).ok) {
    x.resize(b.size());
    if (!sparse_solve(*s, x.data(), b.data(), 1)) x.clear();
  }
  N_THREADS = saved;
  return x;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A dense matrix is one supernode of 600 columns, whose tiles the threads share while two busy
// loops take cores: the solutions on 1, 2, 3 and 5 threads are the same bits and agree with a
// dense elimination, and the default team is the same after each factorisation and solution as
// before.
TEST(BlasThreads, FactorOnThreadsGivesTheOneThreadBits) {
  const DenseMatrix A = quarzel_test::node_banded_spd(200, 200, 1.0, 7u);
  std::vector<double> values;
  const CompressedRows rows = quarzel_test::rows_from_dense(A, values);
  std::vector<double> b(A.n);
  for (int i = 0; i < A.n; i++) b[i] = std::cos(0.11 * i) + 0.3;
  const std::vector<double> exact = quarzel_test::dense_solve(A, b);
  double size = 0.0;
  for (double v : exact) size = std::max(size, std::fabs(v));

  const int team = default_team();
  quarzel_test::BusyLoops busy(2);
  std::vector<double> one_thread;
  for (int threads : {1, 2, 3, 5}) {
    testing::internal::CaptureStdout();
    const std::vector<double> x = threaded_solution(rows, values, b, threads);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(x.size(), b.size()) << threads << " threads";
    EXPECT_EQ(default_team(), team) << threads << " threads";
    EXPECT_LT(quarzel_test::max_abs_diff(x, exact), 1e-10 * size) << threads << " threads";
    if (one_thread.empty()) one_thread = x;
    EXPECT_TRUE(same_bits(x, one_thread)) << threads << " threads";
  }
}

// The window runs its analyses on a worker thread of its own, outside any OpenMP team and not
// one of the loop pool's: there the factorisation on four threads gives the main thread's bits.
TEST(BlasThreads, WorkerThreadFactorGivesTheMainThreadBits) {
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
  EXPECT_TRUE(same_bits(worker, main_thread));
}

}  // namespace
