// The ending of a file name, by which mesh and CAD files are told apart.
#pragma once

#include <string>

namespace quarzel {

// The text after the last dot of the file name (not of a folder), lower case; "" when none.
std::string lower_extension(const std::string& path);

}  // namespace quarzel
