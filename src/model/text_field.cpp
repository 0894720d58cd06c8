/*
 * Copies text into fixed-width fields under two policies for text that is too long: names are cut
 * with a warning, expressions are refused with an error and counted.
 */
#include "model/text_field.h"

#include <cstdio>
#include <cstring>

#include "model/report.h"

namespace quarzel {

bool copy_text(char* dst, std::size_t width, const char* src, const char* what) {
  if (width == 0) return false;
  const std::size_t len = std::strlen(src);
  // The terminator needs one byte: a width of 8 holds 7 characters, and len + 1 copies the
  // terminator too.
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

namespace {

// One counter per thread, so refusals in one reader do not show up in another thread's count. It
// is not reset here; only differences are meaningful.
thread_local int refused_texts = 0;

}  // namespace

bool copy_expression(char* dst, std::size_t width, const char* src, const char* what) {
  if (width == 0) return false;
  const std::size_t len = std::strlen(src);
  if (len < width) {
    std::memcpy(dst, src, len + 1);
    return true;
  }
  dst[0] = '\0';
  report_error("  ERROR: %s \"%.40s...\" has %zu characters, more than the %zu its field holds\n",
               what, src, len, width - 1);
  refuse_text();
  return false;
}

void refuse_text() {
  refused_texts++;
}

int refused_text_count() {
  return refused_texts;
}

}  // namespace quarzel
