// Copying tokens into the store's fixed-width text fields.
#pragma once

#include <cstddef>

namespace quarzel {

// Copies src into dst (width bytes, NUL-terminated). A token that does not fit is cut to
// width - 1 characters and a warning naming the token and `what` (the field) is printed.
// Returns false when the token was cut.
bool copy_text(char* dst, std::size_t width, const char* src, const char* what);

template <std::size_t N>
bool copy_text(char (&dst)[N], const char* src, const char* what) {
  return copy_text(dst, N, src, what);
}

}  // namespace quarzel
