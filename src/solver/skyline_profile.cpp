/*
 * Lays out a lower-triangular factor row by row, each row stored from its first nonzero column to
 * the diagonal, and cuts it into blocks of whole rows. The profile must be computed first: the
 * size estimate and the division read its totals and offsets.
 */
#include <algorithm>
#include <cstdio>

#include "model/settings.h"
#include "solver/skyline.h"

namespace quarzel {

void skyline_profile(SkylineProfile& sky, const CompressedRows& rows, int row_count) {
  sky.rows = row_count;
  sky.height.assign(row_count, 1);
  sky.ptr.assign(row_count, 0);
  sky.Ls_num = 0;
  sky.max_height = 1;
  for (int i = 0; i < row_count; i++) {
    // A row without entries keeps height 1: its zero diagonal is then reported as a pivot.
    int first = rows.row_len[i] > 0 ? std::min(rows.cols[rows.row_start[i]], i) : i;
    // Relies on each row's first stored column being its smallest. For i = 5 and first = 2 the
    // height is 4: columns 2 to 5.
    sky.height[i] = i - first + 1;
    sky.ptr[i] = sky.Ls_num;
    sky.Ls_num += sky.height[i];
    sky.max_height = std::max(sky.max_height, sky.height[i]);
  }
}

double factor_memory_mb(const SkylineProfile& sky) {
  return static_cast<double>(sky.Ls_num) * 8.0 / 1000000.0;
}

std::string ltemp_file_name(int b) {
  char name[64];
  std::snprintf(name, sizeof name, "log/Ltemp_%d.txt", b);
  return name;
}

void divide_L_blocks(const SkylineProfile& sky, int div_memory_size, int diag_num,
                     SkylineBlocks& blocks) {
  const int fn_rows = sky.rows;
  // Rows reach back at most `band` rows; a condensed matrix may reach farther than diag_num.
  blocks.band = std::max({diag_num, sky.max_height, 1});
  blocks.count = 1;
  blocks.start_pos.assign(1, 0);
  blocks.start_row.assign(1, 0);
  if (MEMORY_SIZE / std::max(div_memory_size, 1) < factor_memory_mb(sky)) {
    const int d = blocks.band;
    const int limit = fn_rows / d;
    for (int i = 0; i < fn_rows && blocks.count < limit; i++) {
      std::printf("  %d/%d\r", i, fn_rows);
      // With d = 20 and a block starting at row 0, i = 31 passes first, so the next starts at row
      // 32.
      if (i > blocks.start_row[blocks.count - 1] + d + 10 && i + 1 < fn_rows) {
        blocks.start_pos.push_back(sky.ptr[i + 1]);
        blocks.start_row.push_back(i + 1);
        blocks.count++;
      }
    }
  }
  // End marker, so that block b always ends where entry b + 1 begins.
  blocks.start_pos.push_back(sky.Ls_num);
  blocks.start_row.push_back(fn_rows);
  std::printf("\n");
}

}  // namespace quarzel
