// The tests of the distributed solver run on every rank of an mpirun job (or alone, as one rank):
// rank 0 runs the cases, the other ranks serve its factorisations as they do in a batch run.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/rank_assembly.h"
#include "solver/rank_group.h"

int main(int argc, char** argv) {
  quarzel::start_ranks(&argc, &argv);
  if (quarzel::this_rank() > 0) return quarzel::serve_other_rank();
  std::filesystem::create_directories("log");
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  quarzel::finish_ranks(status);
  return status;
}
