// The files a nonlinear or explicit run that succeeded leaves for playing it back and charting
// it: the displacement history and the history table, committed with the run's other files.
#pragma once

#include "model/safe_file.h"

namespace quarzel {

// Adds the displacement history and log/history_MODEL.csv (from run_history) to files, renames
// the whole group into place and prints the "History:" line. False when the group cannot be
// committed; nothing is then renamed.
bool commit_run_history_files(FileGroup& files);

}  // namespace quarzel
