// Writing factor block files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scoped_work_dir.h"
#include "solver/factor_blocks.h"

namespace {

std::string block_file_name(int b) {
  return "log/Block_" + std::to_string(b) + ".txt";
}

TEST(FactorBlocks, RewritingABlockLeavesAnOpenCopyWhole) {
  quarzel_test::ScopedWorkDir dir;
  const quarzel::FactorFiles files{block_file_name, "factor file"};
  quarzel::SkylineBlocks blocks;
  blocks.count = 1;
  blocks.start_pos = {0, 1000};
  const std::vector<double> first(1000, 1.5), second(1000, -2.5);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(quarzel::write_block(files, blocks, 0, first.data()));

  // A reader (another run's solution) holds the first file open while the block is rewritten.
  const int fd = open(block_file_name(0).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(quarzel::write_block(files, blocks, 0, second.data()));
  testing::internal::GetCapturedStdout();

  std::vector<double> seen(1000, 0.0);
  EXPECT_EQ(pread(fd, seen.data(), 1000 * sizeof(double), 0),
            1000 * static_cast<ssize_t>(sizeof(double)));
  close(fd);
  EXPECT_EQ(seen, first);
  EXPECT_EQ(std::filesystem::file_size(block_file_name(0)), 1000 * sizeof(double));
  EXPECT_FALSE(std::filesystem::exists(block_file_name(0) + ".new"));
}

// A model whose every DOF is supported has an empty factor: its block is an empty file, written
// from an empty vector whose data() is null (passing it on is undefined, caught in the sanitizer
// build).
TEST(FactorBlocks, EmptyBlockIsAnEmptyFile) {
  quarzel_test::ScopedWorkDir dir;
  const quarzel::FactorFiles files{block_file_name, "factor file"};
  quarzel::SkylineBlocks blocks;
  blocks.count = 1;
  blocks.start_pos = {0, 0};
  const std::vector<double> none;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(quarzel::write_block(files, blocks, 0, none.data()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::filesystem::file_size(block_file_name(0)), 0u);
}

}  // namespace
