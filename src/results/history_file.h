// The history file of a run, log/history_MODEL.csv: a header row of column names with their
// units ("time [s]"), then one row of numbers per history time or load step.
#pragma once

#include <string>

#include "model/history_table.h"
#include "model/safe_file.h"

namespace quarzel {

// log/history_<model file name without folder and extension>.csv for the given model path.
std::string history_file_path(const char* model_path);

// Writes the table to path as CSV (12 significant digits), under a temporary name renamed into
// place when complete (with a group: when the group is committed). False, with a message naming
// the file, when it cannot be written.
bool write_history_file(const std::string& path, const HistoryTable& table,
                        FileGroup* group = nullptr);

// Reads a file written by write_history_file. False, with a message naming the file and the
// line, when it cannot be read or a row does not have a number for every column; the table is
// then unchanged.
bool read_history_file(const std::string& path, HistoryTable& table);

}  // namespace quarzel
