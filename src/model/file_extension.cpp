/*
 * Takes the extension from the path's text alone; the file need not exist.
 */
#include "model/file_extension.h"

#include <cctype>

namespace quarzel {

std::string lower_extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // std::tolower is undefined for negative char values, hence the unsigned cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace quarzel
