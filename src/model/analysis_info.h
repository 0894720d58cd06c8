// The analysis information file (model path with ".ana") and the explicit-analysis tables.
#pragma once

namespace quarzel {

// Reads the .ana file beside model_file_name. Returns false when it cannot be opened.
bool load_analysis_info();

}  // namespace quarzel
