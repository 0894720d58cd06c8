// The token stream of a model file: whitespace-separated tokens of at most 255 characters,
// with the end of the file reported once to the section that runs into it.
#pragma once

#include <string>

#include "model/token_cursor.h"

namespace quarzel {

struct ModelInput {
  std::string file_name;
  TokenCursor cursor;
  bool ended = false;         // the end of the file was reached while a token was wanted
  bool cut_reported = false;  // a section has already reported that the file ends inside it
};

// Longest token the reader keeps; a longer one refuses the file (refuse_text, text_field.h).
inline constexpr std::size_t kMaxModelToken = 255;

// The next token; false (and input.ended set) at the end of the file.
bool next_model_token(ModelInput& input, std::string& token);

// Prints the warning for an end of file met inside the named section, before its "%".
void warn_section_cut(ModelInput& input, const char* section, int records_kept);

// Whole-token conversion of an integer; false for anything else ("5x", "", "abc").
bool model_token_int(const std::string& token, int& value);

}  // namespace quarzel
