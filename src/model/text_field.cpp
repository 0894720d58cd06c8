#include "model/text_field.h"

#include <cstdio>
#include <cstring>

#include "model/report.h"

namespace quarzel {

bool copy_text(char* dst, std::size_t width, const char* src, const char* what) {
  if (width == 0) return false;
  const std::size_t len = std::strlen(src);
  if (len < width) {
    std::memcpy(dst, src, len + 1);
    return true;
  }
  std::memcpy(dst, src, width - 1);
  dst[width - 1] = '\0';
  report_warning("  WARNING: %s \"%.*s...\" is longer than %zu characters; truncated\n", what, 40,
                 src, width - 1);
  return false;
}

}  // namespace quarzel
