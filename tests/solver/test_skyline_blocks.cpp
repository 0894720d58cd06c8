#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "model/settings.h"
#include "solver/skyline.h"
#include "sparse_fixtures.h"

namespace {

using namespace quarzel;

// Profile of `rows` rows whose heights grow to `height` and stay there.
SkylineProfile ramp_profile(int rows, int height) {
  SkylineProfile sky;
  sky.rows = rows;
  for (int i = 0; i < rows; i++) {
    sky.height.push_back(std::min(i + 1, height));
    sky.ptr.push_back(sky.Ls_num);
    sky.Ls_num += sky.height.back();
    sky.max_height = std::max(sky.max_height, sky.height.back());
  }
  return sky;
}

struct DivisionCase {
  const char* name;
  int rows, diag_num;
  double memory_mb;
  int div_memory;
  std::vector<int> starts;  // expected first rows, then the row count
};

// Parameters show by name in test listings and failure messages, never as raw bytes.
void PrintTo(const DivisionCase& c, std::ostream* os) {
  *os << c.name;
}

class BlockDivision : public testing::TestWithParam<DivisionCase> {};

TEST_P(BlockDivision, BlocksStartEveryBandPlusTwelveRows) {
  const DivisionCase& c = GetParam();
  SkylineProfile sky = ramp_profile(c.rows, c.diag_num);
  SkylineBlocks blocks;
  const double old_memory = MEMORY_SIZE;
  MEMORY_SIZE = c.memory_mb;
  testing::internal::CaptureStdout();
  divide_L_blocks(sky, c.div_memory, c.diag_num, blocks);
  testing::internal::GetCapturedStdout();
  MEMORY_SIZE = old_memory;
  EXPECT_EQ(blocks.start_row, c.starts);
  ASSERT_EQ(blocks.count + 1, static_cast<int>(c.starts.size()));
  for (int b = 0; b <= blocks.count; b++)
    EXPECT_EQ(blocks.start_pos[b], b < blocks.count ? sky.ptr[c.starts[b]] : sky.Ls_num);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, BlockDivision,
    testing::Values(
        DivisionCase{
            "ten_blocks", 1000, 90, 0.1, 1, {0, 102, 204, 306, 408, 510, 612, 714, 816, 918, 1000}},
        // 0.72 MB of factor: 1 MB holds it, 1 MB shared by two divisions does not.
        DivisionCase{"fits_in_memory", 1000, 90, 1.0, 1, {0, 1000}},
        DivisionCase{"memory_shared",
                     1000,
                     90,
                     1.0,
                     2,
                     {0, 102, 204, 306, 408, 510, 612, 714, 816, 918, 1000}},
        // At most rows / diag_num blocks: the last one takes the rest.
        DivisionCase{"block_limit", 50, 20, 0.0, 1, {0, 32, 50}}),
    [](const testing::TestParamInfo<DivisionCase>& test) { return std::string(test.param.name); });

TEST(SkylineProfileFromRows, HeightsReachTheFirstStoredColumn) {
  quarzel_test::DenseMatrix A{4, {5, 0, 1, 0, 0, 5, 1, 0, 1, 1, 5, 1, 0, 0, 1, 5}};
  std::vector<double> values;
  CompressedRows rows = quarzel_test::rows_from_dense(A, values);
  SkylineProfile sky;
  skyline_profile(sky, rows, 4);
  EXPECT_EQ(sky.height, (std::vector<int>{1, 1, 3, 2}));
  EXPECT_EQ(sky.ptr, (std::vector<long long>{0, 1, 2, 5}));
  EXPECT_EQ(sky.Ls_num, 7);
  EXPECT_EQ(sky.max_height, 3);
  EXPECT_DOUBLE_EQ(factor_memory_mb(sky), 7 * 8 / 1e6);
}

}  // namespace
