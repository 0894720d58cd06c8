#include "results/result_text.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "model/model_store.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

std::string after_last(const std::string& text, char separator) {
  const std::size_t at = text.rfind(separator);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// The blanks of the C locale; tested inline because a result file has tens of millions of
// tokens.
bool is_blank(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool scan_token(TokenCursor& cursor, std::string& token) {
  const char* p = cursor.text.data() + cursor.pos;
  const char* end = cursor.text.data() + cursor.text.size();
  while (p < end && is_blank(*p)) ++p;
  const char* start = p;
  while (p < end && !is_blank(*p)) ++p;
  token.assign(start, p);
  cursor.pos = static_cast<std::size_t>(p - cursor.text.data());
  return p > start;
}

std::string partial_name(const std::string& path) {
  return path + ".part";
}

}  // namespace

std::string log_file_path(const char* prefix, const char* model_path) {
  return prefix + after_last(after_last(model_path, '/'), '\\');
}

std::string echo_log_file_path(const char* prefix, const char* model_path) {
  const std::string path = model_path;
  const std::size_t slash = path.rfind('/');
  std::string name = path;
  if (slash != std::string::npos) {
    name = path.substr(slash + 1);
    std::printf("index = %d\n", static_cast<int>(slash));
    std::printf("file_name = %s\n", name.c_str());
  } else {
    std::printf("検索に失敗しました\n");
  }
  const std::size_t backslash = name.rfind('\\');
  std::printf("n_=%d\n", backslash == std::string::npos ? -1 : static_cast<int>(backslash));
  const std::string file = log_file_path(prefix, model_path);
  std::printf("resfile_name:%s\n", file.c_str());
  return file;
}

std::string token_text(const char* text) {
  std::string t = text;
  if (t.empty()) return "-";
  for (char& c : t) {
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';
  }
  return t;
}

std::FILE* open_for_publish(const std::string& path) {
  return std::fopen(partial_name(path).c_str(), "w");
}

bool close_and_publish(std::FILE* fp, const std::string& path) {
  const bool write_failed = std::ferror(fp) != 0;
  const bool close_failed = std::fclose(fp) != 0;
  if (write_failed || close_failed || std::rename(partial_name(path).c_str(), path.c_str()) != 0) {
    std::remove(partial_name(path).c_str());
    return false;
  }
  return true;
}

int ResultParser::line_of(std::size_t pos) const {
  return 1 + static_cast<int>(std::count(cursor.text.begin(), cursor.text.begin() + pos, '\n'));
}

bool ResultParser::fail(const std::string& problem) {
  if (!failed) {
    std::printf("\n%s ERROR: %s, line %d: %s; the file is not read and the model is unchanged\n",
                kind.c_str(), file.c_str(), line_of(std::min(cursor.pos, cursor.text.size())),
                problem.c_str());
  }
  failed = true;
  return false;
}

bool ResultParser::next(const char* what) {
  if (failed) return false;
  if (scan_token(cursor, token)) return true;
  return fail(std::string("the file ends where ") + what + " should follow");
}

bool ResultParser::expect(const char* keyword) {
  if (!next(keyword)) return false;
  if (token == keyword) return true;
  return fail(std::string("expected \"") + keyword + "\", found \"" + token + "\"");
}

bool ResultParser::read_int(int& value, const char* what) {
  if (!next(what)) return false;
  if (parse_int(token, value)) return true;
  return fail(std::string("expected an integer for ") + what + ", found \"" + token + "\"");
}

bool ResultParser::read_double(double& value, const char* what) {
  if (!next(what)) return false;
  if (parse_double(token, value)) return true;
  return fail(std::string("expected a number for ") + what + ", found \"" + token + "\"");
}

bool ResultParser::read_text(char* dst, std::size_t width, const char* what) {
  if (!next(what)) return false;
  copy_text(dst, width, token.c_str(), what);
  return true;
}

bool ResultParser::read_count(int& count, const char* what, long long tokens_each) {
  if (!read_int(count, what)) return false;
  if (count < 0) return fail(std::string(what) + " is negative (" + token + ")");
  if (fits(static_cast<long long>(count) * tokens_each)) return true;
  return fail(std::string(what) + "=" + token + " is more than the rest of the file holds");
}

bool ResultParser::fits(long long tokens) const {
  const long long room = static_cast<long long>(cursor.text.size() - cursor.pos + 1) / 2;
  return tokens <= room && tokens <= INT_MAX;
}

bool ResultParser::table_fits(long long values, const char* what) {
  if (fits(values)) return true;
  return fail(std::string(what) + " needs more values than the rest of the file holds");
}

bool ResultParser::field(int& v, const char* what) {
  if (!read_int(v, what)) return false;
  std::printf(" %d,", v);
  return true;
}

bool ResultParser::field(double& v, const char* what) {
  if (!read_double(v, what)) return false;
  std::printf(" %.3e,", v);
  return true;
}

bool ResultParser::range(int v, int lo, int hi, const char* what) {
  if (v >= lo && v <= hi) return true;
  return fail(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
              ".." + std::to_string(hi));
}

bool ask_result_path(std::string& path) {
  if (result_file_given != 0) {
    path = result_file_name;
    return true;
  }
  std::printf("Result File Name ?：");
  std::fflush(stdout);
  char name[256];
  if (std::scanf("%255s", name) != 1) {
    std::printf("\nno result file name was given (the console input ended); nothing is read\n");
    return false;
  }
  std::printf("%s", name);
  copy_text(result_file_name, name, "result file name");
  path = name;
  return true;
}

}  // namespace quarzel
