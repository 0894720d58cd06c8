#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "solver/vector_kernels.h"

namespace {

using namespace quarzel;

// Rows eliminated together must get the bits they get alone, for every length and tail.
TEST(VectorKernels, GroupedDotsEqualSingleDots) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (long n = 0; n <= 70; n++) {
    std::vector<double> a0(n), a1(n), a2(n), b(n);
    for (long k = 0; k < n; k++) {
      a0[k] = u(gen);
      a1[k] = u(gen) * 1e8;
      a2[k] = u(gen) * 1e-8;
      b[k] = u(gen);
    }
    const double* two[2] = {a0.data(), a1.data()};
    const double* three[3] = {a0.data(), a1.data(), a2.data()};
    double out2[2], out3[3];
    dot2_partial_sums(two, b.data(), n, out2);
    dot3_partial_sums(three, b.data(), n, out3);
    const double single[3] = {dot_partial_sums(a0.data(), b.data(), n),
                              dot_partial_sums(a1.data(), b.data(), n),
                              dot_partial_sums(a2.data(), b.data(), n)};
    for (int g = 0; g < 2; g++) EXPECT_EQ(out2[g], single[g]) << n;
    for (int g = 0; g < 3; g++) EXPECT_EQ(out3[g], single[g]) << n;
    // Against a long-double sum: the partial sums are a reordering, so only rounding differs.
    long double exact = 0;
    for (long k = 0; k < n; k++) exact += static_cast<long double>(a1[k]) * b[k];
    EXPECT_NEAR(single[1], static_cast<double>(exact), 1e-15 * 1e8 * (n + 1));
  }
}

// Two row updates taken together give the bits of one after the other, whichever row starts
// first, and when either is empty.
TEST(VectorKernels, PairedUpdatesEqualTwoUpdates) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const long end = 21;
  std::vector<double> y0(end), x0(end), x1(end);
  for (long k = 0; k < end; k++) {
    y0[k] = u(gen);
    x0[k] = u(gen) * 1e6;
    x1[k] = u(gen) * 1e-6;
  }
  const double a0 = u(gen), a1 = u(gen);
  for (long s0 = 0; s0 <= end; s0++)
    for (long s1 = 0; s1 <= end; s1++) {
      std::vector<double> paired = y0, twice = y0;
      axpy_pair_minus(paired.data(), end, s0, a0, x0.data() + s0, s1, a1, x1.data() + s1);
      axpy_minus(twice.data() + s0, a0, x0.data() + s0, end - s0);
      axpy_minus(twice.data() + s1, a1, x1.data() + s1, end - s1);
      EXPECT_EQ(paired, twice) << s0 << " " << s1;
    }
}

}  // namespace
