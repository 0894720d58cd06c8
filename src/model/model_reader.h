// The model file reader.
#pragma once

namespace quarzel {

// Reads model_file_name into the model store and meshes its parts. Returns false when the
// file cannot be opened (the store is then unchanged).
bool load_model();

}  // namespace quarzel
