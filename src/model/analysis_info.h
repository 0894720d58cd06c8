// The analysis information file (model path with ".ana") and the explicit-analysis tables.
#pragma once

#include <string>

#include "model/explicit_tables.h"

namespace quarzel {

// Reads the .ana file beside model_file_name. Returns false when it cannot be opened.
bool load_analysis_info();

// The .ana name of a model path: the path up to the last "." of its file name, then ".ana";
// a file name without "." gets ".ana" appended to the whole path.
std::string analysis_info_file_name(const char* model_path);

}  // namespace quarzel
