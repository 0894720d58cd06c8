/*
 * Puts the displacement file and the history table into one file group, commits them together and
 * prints the row count only after the commit has succeeded.
 */
#include "results/run_history_files.h"

#include <cstdio>
#include <string>

#include "model/model_store.h"
#include "results/disp_file.h"
#include "results/history_file.h"

namespace quarzel {

bool commit_run_history_files(FileGroup& files) {
  write_disp_file_to_group(files);
  const std::string history = history_file_path(model_file_name);
  write_history_file(history, run_history, &files);
  if (!commit_file_group(files)) return false;
  std::printf("History: %zu rows written to %s\n", run_history.row_count(), history.c_str());
  return true;
}

}  // namespace quarzel
