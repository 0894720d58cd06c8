/*
 * Works through a text in memory by moving one read position forward and never back, until a new
 * load sets it to zero. The cursor readers first pass leading whitespace and then take a token or
 * the number that starts there, while the whole-token conversions work on a string already taken
 * out and leave the cursor alone. Both number paths rest on std::from_chars, so they ignore the
 * locale.
 */
#include "model/token_cursor.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace quarzel {

namespace {

bool is_blank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void skip_blanks(TokenCursor& cursor) {
  while (cursor.pos < cursor.text.size() && is_blank(cursor.text[cursor.pos])) ++cursor.pos;
}

// from_chars takes no leading '+', which the C conversions accept.
const char* after_plus(const char* first, const char* last) {
  return (first < last && *first == '+') ? first + 1 : first;
}

template <typename T>
bool read_prefix(TokenCursor& cursor, T& value) {
  skip_blanks(cursor);
  const char* first = cursor.text.data() + cursor.pos;
  const char* last = cursor.text.data() + cursor.text.size();
  const char* start = after_plus(first, last);
  // A second sign after a skipped '+' is refused here, because from_chars would take "+-5" as -5.
  if (start < last && (*start == '+' || *start == '-') && first != start) return false;
  T parsed{};
  const auto [end, ec] = std::from_chars(start, last, parsed);
  // A number too large for T fails here as well; value and the position before the number then
  // stay as they were.
  if (ec != std::errc()) return false;
  value = parsed;
  // Counted from first, not start, so that a skipped '+' is consumed too: "+12/5" moves the
  // position by 3.
  cursor.pos += static_cast<std::size_t>(end - first);
  return true;
}

template <typename T>
bool parse_whole(const std::string& token, T& value) {
  const char* last = token.data() + token.size();
  const char* start = after_plus(token.data(), last);
  if (start < last && (*start == '+' || *start == '-') && start != token.data()) return false;
  T parsed{};
  const auto [end, ec] = std::from_chars(start, last, parsed);
  // An empty token fails through ec, and "12abc" because end stops before last.
  if (ec != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

}  // namespace

bool load_text_file(const char* path, TokenCursor& cursor, std::size_t max_bytes) {
  cursor.pos = 0;
  return read_regular_file(path, max_bytes, cursor.text) == ReadStatus::kOk;
}

bool next_token(TokenCursor& cursor, std::string& token) {
  token.clear();
  skip_blanks(cursor);
  const std::size_t start = cursor.pos;
  while (cursor.pos < cursor.text.size() && !is_blank(cursor.text[cursor.pos])) ++cursor.pos;
  token.assign(cursor.text, start, cursor.pos - start);
  return !token.empty();
}

// With n zero or negative nothing is skipped and the result is true.
bool skip_tokens(TokenCursor& cursor, long long n) {
  for (long long i = 0; i < n; ++i) {
    skip_blanks(cursor);
    if (cursor.pos >= cursor.text.size()) return false;
    while (cursor.pos < cursor.text.size() && !is_blank(cursor.text[cursor.pos])) ++cursor.pos;
  }
  return true;
}

bool read_number_prefix(TokenCursor& cursor, double& value) {
  return read_prefix(cursor, value);
}
bool read_int_prefix(TokenCursor& cursor, int& value) {
  return read_prefix(cursor, value);
}
bool parse_double(const std::string& token, double& value) {
  return parse_whole(token, value);
}
bool parse_int(const std::string& token, int& value) {
  return parse_whole(token, value);
}

}  // namespace quarzel
