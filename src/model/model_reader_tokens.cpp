/*
 * Feeds the section readers one token at a time from the cursor inside ModelInput, and records
 * there, in ended and cut_reported, how the input ran out.
 */
#include "model/model_reader_tokens.h"

#include <cstdio>

#include "model/report.h"
#include "model/text_field.h"

namespace quarzel {

bool next_model_token(ModelInput& input, std::string& token) {
  if (!next_token(input.cursor, token)) {
    input.ended = true;
    return false;
  }
  if (token.size() > kMaxModelToken) {
    report_error(
        "ERROR: %s: token \"%.40s...\" has %zu characters, more than the %zu any field holds\n",
        input.file_name.c_str(), token.c_str(), token.size(), kMaxModelToken);
    refuse_text();
    // Shortened only after the report, which prints the full length; reading then goes on with the
    // first 255 characters and still returns true.
    token.resize(kMaxModelToken);
  }
  return true;
}

void warn_section_cut(ModelInput& input, const char* section, int records_kept) {
  input.cut_reported = true;
  report_warning(
      "\nWARNING: %s: the file ends inside the %s section before its \"%%\"; "
      "%d complete record(s) kept, the file is read as if END followed\n",
      input.file_name.c_str(), section, records_kept);
}

bool model_token_int(const std::string& token, int& value) {
  return parse_int(token, value);
}

}  // namespace quarzel
