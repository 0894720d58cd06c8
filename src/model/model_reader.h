// The model file reader.
#pragma once

#include <string>

namespace quarzel {

// Reads model_file_name into the model store, meshes its parts and rebuilds the derived
// arrays (node directions, force points, empty result sets, bounding box). False when the
// file cannot be opened (the store is then unchanged) or cannot be read to its end (the
// tables read so far stay, nothing is meshed), or when a part read from another program's mesh
// file or a CAD file cannot be used (the parts before it stay meshed).
bool load_model();

// load_model on a model text held in memory; messages name model_file_name.
bool load_model_from_text(const std::string& text);

}  // namespace quarzel
