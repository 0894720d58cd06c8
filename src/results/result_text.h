// Pieces shared by the text result files under log/ (the result file and the displacement
// history file): their names, table lines written in "%e" / "%d" form, and a token parser that
// reports the first problem with the file name and line.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "model/safe_file.h"
#include "model/token_cursor.h"

namespace quarzel {

// prefix + the model path after its last '/' and '\\' ("log/result_" or "log/disp_").
std::string log_file_path(const char* prefix, const char* model_path);

// log_file_path with the console lines of the name search: "index = %d" and "file_name = %s"
// (or the not-found line), "n_=%d" and "resfile_name:%s".
std::string echo_log_file_path(const char* prefix, const char* model_path);

// Text fields are read back as single tokens: an empty field or one with blanks would shift
// every later field, so it is written as "-" or with '_' for each blank.
std::string token_text(const char* text);

// The large tables are formatted with to_chars, which writes exactly what "%e" and "%d" write
// (correctly rounded, an exponent of at least two digits) at a fraction of the cost.
inline void append_e(std::string& line, double v) {
  char buf[32];
  line.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6).ptr);
}

inline void append_d(std::string& line, int v) {
  char buf[16];
  line.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// One table line: n values stride apart, `gap` between them and a line end after the last.
template <typename Value>
void write_values(std::FILE* fp, std::string& line, const Value* v, int n, const char* gap,
                  std::size_t stride = 1) {
  line.clear();
  for (int i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<Value, double>) {
      append_e(line, v[i * stride]);
    } else {
      append_d(line, v[i * stride]);
    }
    line += i + 1 < n ? gap : "\n";
  }
  std::fwrite(line.data(), 1, line.size(), fp);
}

// Token reader over a result text. The first problem is reported with the kind of file, its
// name, the line and what was expected; every later read then fails at once.
struct ResultParser {
  std::string kind = "RESULT FILE";
  std::string file;
  TokenCursor cursor;
  bool failed = false;
  std::string token;

  int line_of(std::size_t pos) const;
  bool fail(const std::string& problem);
  bool next(const char* what);
  bool expect(const char* keyword);
  bool separator() { return expect("%"); }
  bool read_int(int& value, const char* what);
  bool read_double(double& value, const char* what);
  bool read_text(char* dst, std::size_t width, const char* what);
  // A count of items of `tokens_each` tokens: not negative, and no larger than what the rest of
  // the file can hold (every token takes at least two bytes), so nothing is sized from a
  // count the data cannot back.
  bool read_count(int& count, const char* what, long long tokens_each);
  // True when the rest of the file can hold `tokens` tokens.
  bool fits(long long tokens) const;
  // Room check for a table of `values` tokens sized from counts read before.
  bool table_fits(long long values, const char* what);

  // Echoing field readers for the record lines.
  bool field(int& v, const char* what);
  bool field(double& v, const char* what);
  template <std::size_t N>
  bool field(char (&dst)[N], const char* what) {
    if (!read_text(dst, N, what)) return false;
    std::printf(" %s,", dst);
    return true;
  }
  bool range(int v, int lo, int hi, const char* what);
  // A typed code, echoed as the integer the file holds, which must lie in lo..hi.
  template <class Code>
  bool code_field(Code& c, int lo, int hi, const char* what) {
    int v = 0;
    if (!field(v, what) || !range(v, lo, hi, what)) return false;
    c = static_cast<Code>(v);
    return true;
  }
};

// The path from the dialog (result_file_name when result_file_given is 1), or asked for on the
// console with "Result File Name ?：". False when standard input ends before a name is given.
bool ask_result_path(std::string& path);

// Writes prefix + model file name under log/ through `body`, with the console lines of both
// files: the name search, "RESULT FILE OPEN !!" (or "FILE OPEN ERROR") and "FILE CLOSE !!" (or
// "FILE CLOSE ERROR"). The file appears under its name only when complete; with a group, only
// when the group is committed (safe_file.h).
bool publish_log_file(const char* prefix, const std::function<void(std::FILE*)>& body,
                      FileGroup* group = nullptr);

// The mode_vec table: fn lines, line j entry j of the vectors mode_order[0], mode_order[1], ...
void write_mode_vec_table(std::FILE* fp);

// The node_stress table: fn lines of 5 mode_num values, line j entry j of every block in order.
void write_node_stress_table(std::FILE* fp);

// "size_info", the minimum and the maximum corner, "%".
void write_size_info(std::FILE* fp);

// size_info, model_extent and max_length (the largest extent) of the store from a bounding box.
void commit_size_info(const double box[6]);

// The mesh sections that open both files: version, Node, Element_type, Element. Echoes
// "   ver_name", "   Node" (when echo_node) and "   Element".
void write_mesh_sections(std::FILE* fp, bool echo_node);

// The mesh of a file, parsed before anything in the store changes.
struct MeshData {
  std::string ver_name;
  int point_num = 0;
  std::vector<double> node_xyz;
  int element_type = 0;
  int element_num = 0;
  std::vector<int> ele_node;
};

// Reads the mesh sections (with their console echo) into d; false after a reported problem.
// With match_loaded the counts and the element type must equal those of the loaded model.
bool read_mesh_sections(ResultParser& r, MeshData& d, bool match_loaded = false);

// ver_name, point_num, fn = 3 point_num, node_xyz, element_type, element_num and ele_node of
// the store from d (its arrays are moved).
void commit_mesh(MeshData& d);

}  // namespace quarzel
