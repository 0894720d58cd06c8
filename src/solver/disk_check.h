// The disk check of the analyses that write factor files to log/.
#pragma once

namespace quarzel {

// True when factor files of files_mb megabytes fit in FREE_HD_SIZE; otherwise prints the disk
// warning and a line with both figures, and the analysis stops.
bool factor_files_fit_on_disk(double files_mb);

}  // namespace quarzel
