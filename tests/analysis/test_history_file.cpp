// The displacement history file of a real run, read back onto its model: the node list, the
// connectivity and every frame come back as the run left them in the store, and the held nodes
// stay still in the file as they do in the store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/nonlinear_static.h"
#include "common/scoped_work_dir.h"
#include "explicit_models.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/text_field.h"
#include "results/disp_file.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;
using quarzel_test::QuietRun;

struct StoreResults {
  std::vector<double> xyz, frames, stress;
  std::vector<int> elements;
  int steps = 0;
};

StoreResults store_results() {
  return {node_xyz, mode_vec, node_stress, ele_node, mode_num};
}

// The file holds the values to the digits it prints them with.
void expect_same_to_print_precision(const std::vector<double>& read,
                                    const std::vector<double>& held, const char* what) {
  ASSERT_EQ(read.size(), held.size()) << what;
  for (std::size_t i = 0; i < held.size(); i++)
    ASSERT_NEAR(read[i], held[i], 1e-5 * std::fabs(held[i])) << what << " " << i;
}

// Reads the run's history file onto the model and compares it with what the run left.
void expect_history_matches_store(const std::string& log) {
  const StoreResults run = store_results();
  ASSERT_GT(run.steps, 1) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  copy_text(result_file_name, disp_file_path(model_file_name).c_str(), "result file name");
  result_file_given = 1;
  QuietRun quiet;
  ASSERT_TRUE(read_disp_file()) << quiet.log();
  quiet.log();
  result_file_given = 0;
  EXPECT_EQ(mode_num, run.steps);
  EXPECT_EQ(ele_node, run.elements);
  expect_same_to_print_precision(node_xyz, run.xyz, "node coordinate");
  expect_same_to_print_precision(mode_vec, run.frames, "frame value");
  expect_same_to_print_precision(node_stress, run.stress, "node stress");
}

// Nodes on the held plane z = 0 have no displacement in any frame of the file.
void expect_held_nodes_still_in_the_file() {
  const std::vector<int> held = quarzel_test::nodes_on_plane(2, 0.0);
  ASSERT_FALSE(held.empty());
  for (int s = 0; s < mode_num; s++)
    for (int n : held)
      for (int a = 0; a < 3; a++)
        ASSERT_EQ(mode_vec[static_cast<std::size_t>(s) * fn + 3 * n + a], 0.0)
            << "frame " << s << " node " << n;
}

TEST(HistoryFile, ExplicitRunReadsBackAsTheStoreHoldsIt) {
  quarzel_test::ScopedWorkDir dir;
  QuietRun quiet;
  ASSERT_TRUE(quarzel_test::set_up_bundled_explicit("block_drop"));
  explicit_finish();
  end_time = 2e-4;  // four frames of the fall are enough
  ti_current = 1;
  const bool ok = explicit_run();
  const std::string log = quiet.log();
  ASSERT_TRUE(ok) << log.substr(log.size() - 3000);
  expect_history_matches_store(log);
  expect_held_nodes_still_in_the_file();
}

TEST(HistoryFile, NonlinearRunReadsBackAsTheStoreHoldsIt) {
  quarzel_test::ScopedWorkDir dir;
  QuietRun quiet;
  const bool ok = quarzel_test::load_bundled_elastica() && nonlinear_static().ok;
  const std::string log = quiet.log();
  ASSERT_TRUE(ok) << log.substr(log.size() - 3000);
  expect_history_matches_store(log);
  expect_held_nodes_still_in_the_file();
}

}  // namespace
