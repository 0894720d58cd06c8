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

// Copies an expression into its field whole, or refuses it: one that does not fit is reported
// as an error naming `what` and the lengths, the field is left empty and the refusals of this
// thread (refused_text_count) are counted up, so that the reader refuses its file. A cut
// expression would be evaluated as another one. Returns false when refused.
bool copy_expression(char* dst, std::size_t width, const char* src, const char* what);

template <std::size_t N>
bool copy_expression(char (&dst)[N], const char* src, const char* what) {
  return copy_expression(dst, N, src, what);
}

// Counts one refused text of the reader now reading (copy_expression, an over-long token).
void refuse_text();

// The texts refused on this thread so far: a reader compares the count before and after.
int refused_text_count();

}  // namespace quarzel
