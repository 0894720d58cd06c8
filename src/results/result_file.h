// The result file: a text snapshot of the model store (mesh, result vectors, part and load
// records, node directions, element-to-part map, analysis type and bounding box).
#pragma once

#include <string>

#include "model/safe_file.h"

namespace quarzel {

// log/result_<model file name after the last '/' and '\'> for the given model path.
std::string result_file_path(const char* model_path);

// Writes the result file of model_file_name from the model store, under a temporary name that
// is renamed into place once every write and the close succeeded. False when the file cannot
// be written whole or the store's arrays are shorter than its counts say (a previous result
// file then stays as it was). With a group the file is renamed into place with the group's
// others (safe_file.h).
bool write_result_file();
bool write_result_file_to_group(FileGroup& group);

// Reads result_file_name (asking on the console when result_file_given is 0) into the model
// store. A file that does not follow the format is rejected with a message naming the file
// and the place; the store is then unchanged and the result is false.
bool read_result_file();

}  // namespace quarzel
