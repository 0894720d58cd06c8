// A read position in a whitespace-separated text held in memory, for the readers that walk
// their files token by token (.ana files, STL, volume meshes).
#pragma once

#include <cstddef>
#include <string>

#include "model/safe_file.h"

namespace quarzel {

struct TokenCursor {
  std::string text;
  std::size_t pos = 0;
};

// Reads the whole file into cursor.text: a regular file of at most max_bytes only
// (read_regular_file). False when it cannot be opened or read.
bool load_text_file(const char* path, TokenCursor& cursor,
                    std::size_t max_bytes = kMaxTextFileBytes);

// The next whitespace-separated token; false (token left empty) at the end of the text.
bool next_token(TokenCursor& cursor, std::string& token);

// Skips n tokens; false when the text ends first.
bool skip_tokens(TokenCursor& cursor, long long n);

// Reads the longest number at the read position, the way a "%lf" / "%d" conversion does:
// "1/1000" gives 1 and leaves "/1000" to be read next. False, with nothing consumed but the
// leading whitespace, when no number starts there.
bool read_number_prefix(TokenCursor& cursor, double& value);
bool read_int_prefix(TokenCursor& cursor, int& value);

// Whole-token conversions: the token must be a number and nothing else.
bool parse_double(const std::string& token, double& value);
bool parse_int(const std::string& token, int& value);

}  // namespace quarzel
