/*
 * Compares the size of the factor files with the FREE_HD_SIZE setting, not with the disk itself;
 * an equal size passes, and stopping is left to the caller.
 */
#include "solver/disk_check.h"

#include <cstdio>

#include "model/report.h"
#include "model/settings.h"

namespace quarzel {

bool factor_files_fit_on_disk(double files_mb) {
  if (files_mb <= FREE_HD_SIZE) return true;
  report_error("Warning:HD空き容量が足りません。終了します。\n");
  report_error(
      "Error: the factor files need %.1f MB on disk, but FREE_HD_SIZE in "
      "setting/setting.txt allows %.0f MB; the analysis stops\n",
      files_mb, FREE_HD_SIZE);
  return false;
}

}  // namespace quarzel
