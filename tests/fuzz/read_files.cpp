// quarzel_read_files KIND MODEL FILE
//
// The fuzzer's way into the readers that only the window reaches: loads MODEL (with its .ana)
// as the program does and reads FILE with the reader of KIND: "result" (a result file),
// "disp" (a displacement history, onto the loaded model) or "history" (a history CSV). Exit
// status 0 when the file was read, 1 when it was refused, 3 when a file it read left a number
// in the store that is not finite (a reader must refuse those as it refuses 1e999).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/analysis_info.h"
#include "model/history_table.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"
#include "results/disp_file.h"
#include "results/history_file.h"
#include "results/result_file.h"

namespace {

using namespace quarzel;

bool all_finite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The numbers the view scales and draws by.
bool store_is_finite() {
  bool finite = all_finite(node_xyz) && all_finite(mode_vec) && all_finite(n_freq) &&
                all_finite(node_stress) && std::isfinite(max_length);
  for (double v : size_info) finite = finite && std::isfinite(v);
  return finite;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quarzel_read_files result|disp|history MODEL FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  set_startup_defaults();
  copy_text(model_file_name, argv[2], "model file name");
  if (!load_model()) return 1;
  load_analysis_info();
  if (kind == "history") {
    HistoryTable table;
    if (!read_history_file(argv[3], table)) return 1;
    return all_finite(table.values) ? 0 : 3;
  }
  copy_text(result_file_name, argv[3], "result file name");
  result_file_given = 1;
  const bool read = kind == "result" ? read_result_file() : read_disp_file();
  if (!read) return 1;
  return store_is_finite() ? 0 : 3;
}
