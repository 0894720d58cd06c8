/*
 * Writes and parses the blank-separated text of the files under log/. Writers take their values
 * straight from the model store, and publish_log_file wraps them in a safe write that gives the
 * file its name only on success. In the other direction ResultParser walks a text held in memory
 * token by token, and its failed flag turns the first problem into a failure of all later reads.
 * Parsed meshes wait in a MeshData until commit_mesh moves them into the store, so a caller must
 * finish parsing before it commits.
 */
#include "results/result_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "model/element_traits.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/safe_file.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

// Returns the whole text when the separator does not occur, and an empty string when it is the
// last character.
std::string after_last(const std::string& text, char separator) {
  const std::size_t at = text.rfind(separator);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// The blanks of the C locale; tested inline because a result file has tens of millions of
// tokens.
bool is_blank(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Leaves the cursor just behind the token. When only blanks remain, the token becomes empty and
// the result is false.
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

}  // namespace

// Cuts at '/' first and then at '\', so mixed paths work: prefix "log/result_" with
// "data/set\beam.txt" gives "log/result_beam.txt".
std::string log_file_path(const char* prefix, const char* model_path) {
  return prefix + after_last(after_last(model_path, '/'), '\\');
}

// The searches here serve only the console lines; the returned path comes from log_file_path.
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
  // Searched in the part after the last '/', so the printed position counts from there, with -1
  // for none.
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
    // "steel plate" becomes "steel_plate". The cast is needed because isspace is undefined for
    // negative char values, which bytes of non-ASCII text can be.
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';
  }
  return t;
}

// Counts line ends from the start of the text, which is slow on a large file; fail calls it only
// for the first problem.
int ResultParser::line_of(std::size_t pos) const {
  return 1 + static_cast<int>(std::count(cursor.text.begin(), cursor.text.begin() + pos, '\n'));
}

// Returns false in every case, so callers can write "return r.fail(...)". Later problems are
// dropped, since they usually follow from the first.
bool ResultParser::fail(const std::string& problem) {
  if (!failed) {
    report_error("\n%s ERROR: %s, line %d: %s; the file is not read and the model is unchanged\n",
                 kind.c_str(), file.c_str(), line_of(std::min(cursor.pos, cursor.text.size())),
                 problem.c_str());
  }
  failed = true;
  return false;
}

// Central gate of the reads: once failed is set nothing more is consumed, so a chain of reads
// needs no checks of its own beyond the result.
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

// Every number of a result text is finite: "nan" and "inf" are refused as "1e999" is.
bool ResultParser::read_double(double& value, const char* what) {
  if (!next(what)) return false;
  if (parse_double(token, value) && std::isfinite(value)) return true;
  return fail(std::string("expected a finite number for ") + what + ", found \"" + token + "\"");
}

// The token is accepted whatever its length; fitting it to width is left to copy_text.
bool ResultParser::read_text(char* dst, std::size_t width, const char* what) {
  if (!next(what)) return false;
  copy_text(dst, width, token.c_str(), what);
  return true;
}

bool ResultParser::read_count(int& count, const char* what, long long tokens_each) {
  if (!read_int(count, what)) return false;
  // Must come before the room check, as a negative product would pass it.
  if (count < 0) return fail(std::string(what) + " is negative (" + token + ")");
  // The product is formed in long long and cannot wrap. For example, 1000 nodes of 3 coordinates
  // need 3000 tokens, so at least 5999 bytes must remain.
  if (fits(static_cast<long long>(count) * tokens_each)) return true;
  return fail(std::string(what) + "=" + token + " is more than the rest of the file holds");
}

// A token takes one character and one blank, and the + 1 allows for a last token without a blank:
// 5 bytes such as "7 8 9" hold 3 tokens. The INT_MAX limit also keeps later int products such as 3
// * point_num in range.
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

// Only the echo is shortened to three decimals; v keeps the full parsed value.
bool ResultParser::field(double& v, const char* what) {
  if (!read_double(v, what)) return false;
  std::printf(" %.3e,", v);
  return true;
}

// Both limits are included. It checks a value already read, so the reported line is still that of
// its token.
bool ResultParser::range(int v, int lo, int hi, const char* what) {
  if (v >= lo && v <= hi) return true;
  return fail(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
              ".." + std::to_string(hi));
}

// On success path holds the name to open, which read_result_file also uses in its messages.
bool ask_result_path(std::string& path) {
  if (result_file_given != 0) {
    path = result_file_name;
    return true;
  }
  std::printf("Result File Name ?：");
  std::fflush(stdout);
  char name[256];
  // The width 255 leaves room for the terminating zero in name. %s stops at a blank, so a typed
  // path containing blanks is taken only up to the first one.
  if (std::scanf("%255s", name) != 1) {
    std::printf("\nno result file name was given (the console input ended); nothing is read\n");
    return false;
  }
  std::printf("%s", name);
  copy_text(result_file_name, name, "result file name");
  path = name;
  return true;
}

// Writes the sections in the order read_mesh_sections expects. Each "%" is written in front of the
// next section, so none follows the element table and the caller has to write it. Coordinates keep
// seven significant digits: 1.23456789 is read back as 1.234568.
void write_mesh_sections(std::FILE* fp, bool echo_node) {
  std::fprintf(fp, "%s\n", token_text(ver_name).c_str());
  std::printf("   ver_name\n");
  std::fprintf(fp, "%%\nNode\n%d\n", point_num);
  std::string line;
  for (int n = 0; n < point_num; ++n) write_values(fp, line, &node_xyz[3 * n], 3, " ");
  if (echo_node) std::printf("   Node\n");
  std::fprintf(fp, "%%\nElement_type\n%d\n", code_number(element_type));
  const int npe = nodes_per_element();
  std::fprintf(fp, "%%\nElement\n%d\n", element_num);
  for (int e = 0; e < element_num; ++e) write_values(fp, line, &ele_node[npe * e], npe, " ");
  std::printf("   Element\n");
}

namespace {

// A count that must equal the loaded model's, checked where the file gives it.
bool matches_model(ResultParser& r, bool check, int value, int loaded, const char* what) {
  // Without check any value passes, which is how a file for a different model can be loaded.
  if (!check || value == loaded) return true;
  return r.fail(std::string("the file holds ") + what + "=" + std::to_string(value) +
                " but the loaded model has " + std::to_string(loaded) +
                "; it was not computed for this model");
}

}  // namespace

// Stops behind the last element node without reading the "%" that follows; read_vectors takes it.
bool read_mesh_sections(ResultParser& r, MeshData& d, bool match_loaded) {
  if (!r.next("the version name")) return false;
  d.ver_name = r.token;
  std::printf("%s\n", d.ver_name.c_str());
  if (!r.separator() || !r.expect("Node") || !r.read_count(d.point_num, "point_num", 3))
    return false;
  // read_count accepts 0, but a mesh without nodes would leave no valid number for the element
  // nodes below.
  if (d.point_num < 1) return r.fail("point_num is 0; a model has at least one node");
  // Compared before the coordinates are read, so a file for another model is refused at its count
  // and not after a long table.
  if (!matches_model(r, match_loaded, d.point_num, point_num, "point_num")) return false;
  std::printf("%s:%d\n", "Node", d.point_num);
  d.node_xyz.resize(3 * static_cast<std::size_t>(d.point_num));
  for (double& x : d.node_xyz) {
    if (!r.read_double(x, "a node coordinate")) return false;
  }
  if (!r.separator() || !r.expect("Element_type")) return false;
  std::printf("%s\n", "Element_type");
  if (!r.read_int(d.element_type, "element_type") || !r.range(d.element_type, 0, 2, "element_type"))
    return false;
  std::printf("%d\n", d.element_type);
  if (!matches_model(r, match_loaded, d.element_type, code_number(element_type), "element_type"))
    return false;
  // The range check above makes this cast valid. The node count per element then sets both the
  // room check and the size of ele_node.
  const int npe = element_traits(static_cast<ElementType>(d.element_type)).nodes;
  if (!r.separator() || !r.expect("Element") || !r.read_count(d.element_num, "element_num", npe))
    return false;
  std::printf("%s:%d\n", "Element", d.element_num);
  if (!matches_model(r, match_loaded, d.element_num, element_num, "element_num")) return false;
  d.ele_node.resize(static_cast<std::size_t>(npe) * d.element_num);
  for (int& n : d.ele_node) {
    // Node numbers in the file start at 1 and are stored unchanged, so code that indexes node_xyz
    // with them has to subtract 1.
    if (!r.read_int(n, "an element node") || !r.range(n, 1, d.point_num, "element node number"))
      return false;
  }
  return true;
}

// The swaps leave the store's previous arrays in d, so d no longer describes the parsed mesh
// afterwards.
void commit_mesh(MeshData& d) {
  copy_text(ver_name, d.ver_name.c_str(), "version name");
  point_num = d.point_num;
  fn = 3 * point_num;
  node_xyz.swap(d.node_xyz);
  element_type = static_cast<ElementType>(d.element_type);
  element_num = d.element_num;
  ele_node.swap(d.ele_node);
}

bool publish_log_file(const char* prefix, const std::function<void(std::FILE*)>& body,
                      FileGroup* group) {
  const std::string file = echo_log_file_path(prefix, model_file_name);
  SafeWrite w;
  if (!begin_safe_write(file, w)) {
    report_error("FILE OPEN ERROR\n");
    // Marks the whole group as incomplete, because this member will be missing from it.
    if (group != nullptr) group->complete = false;
    return false;
  }
  std::printf("RESULT FILE OPEN !!\n");
  // body returns nothing, so whether the writing succeeded is learned only from the completing
  // step below.
  body(w.file);
  if (group != nullptr ? !complete_in_group(w, *group) : !finish_safe_write(w)) {
    report_error("FILE CLOSE ERROR\n");
    return false;
  }
  std::printf("FILE CLOSE !!\n");
  return true;
}

void write_mode_vec_table(std::FILE* fp) {
  std::string line;
  std::vector<double> row(mode_num);
  for (int j = 0; j < fn; ++j) {
    for (int i = 0; i < mode_num; ++i)
      row[i] = mode_vec[static_cast<std::size_t>(mode_order[i]) * fn + j];
    write_values(fp, line, row.data(), mode_num, " ");
  }
}

void write_node_stress_table(std::FILE* fp) {
  std::string line;
  for (int j = 0; j < fn; ++j) write_values(fp, line, &node_stress[j], 5 * mode_num, " ", fn);
}

void write_size_info(std::FILE* fp) {
  std::fprintf(fp, "size_info\n%e %e %e\n%e %e %e\n%%\n", size_info[0], size_info[1], size_info[2],
               size_info[3], size_info[4], size_info[5]);
}

// Corners (0, 0, 0) and (4, 2, 1) give extents 4, 2, 1 and max_length 4. The three are set
// together because the extents and the length are derived from size_info.
void commit_size_info(const double box[6]) {
  for (int k = 0; k < 6; ++k) size_info[k] = box[k];
  for (int c = 0; c < 3; ++c) model_extent[c] = size_info[3 + c] - size_info[c];
  max_length = std::max({model_extent[0], model_extent[1], model_extent[2]});
}

}  // namespace quarzel
