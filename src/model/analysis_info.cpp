/*
 * Reads the explicit-analysis settings and tables into the shared model variables.
 * load_analysis_info checks the header, then hands one top-level token at a time to dispatch,
 * which sets a scalar or switch or passes a table keyword to read_table. A table is first
 * collected as records of text with a fixed field count and then converted by its build function,
 * so a reader and its builder must agree on field positions. Unknown words inside records are
 * reported and coded, while an unknown top-level token ends the reading. Expressions are stored as
 * text beside their values, and a text that does not fit its field marks the whole file as
 * refused.
 */
#include "model/analysis_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/expression.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/text_field.h"
#include "model/token_cursor.h"

namespace quarzel {

namespace {

using Record = std::vector<std::string>;

// Position of the last "." inside the last path component, or -1 when it has none.
long last_dot_of_file_name(const std::string& path) {
  // Both separators count, so a dot in a directory name is not taken for an extension. For
  // "a.b/model" the name starts at 4 and the dot is at 1, which gives -1; for "run.v2.inp" the
  // result is 6.
  const std::size_t sep = path.find_last_of("/\\");
  const std::size_t name_start = (sep == std::string::npos) ? 0 : sep + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) return -1;
  return static_cast<long>(dot);
}

// Appends n tokens to record; false when the file ends first.
bool take(TokenCursor& in, Record& record, int n) {
  // On false the record keeps the tokens taken so far; read_section drops such a record as a
  // whole.
  std::string token;
  for (int i = 0; i < n; ++i) {
    if (!next_token(in, token)) return false;
    record.push_back(token);
  }
  return true;
}

// The filler is text, not a number, because the builders evaluate placeholders through the same
// path as typed tokens.
void pad(Record& record, int n) {
  record.insert(record.end(), n, "0.0");
}

// The record readers get the record's first token and read the rest, inserting the "0.0"
// placeholders of the shorter layouts so that every record has its full field count.
using RecordReader = bool (*)(TokenCursor&, Record&);

// Four fields: the material name, then the expressions for G, Sy and Sd.
bool read_material_extra(TokenCursor& in, Record& r) {
  return take(in, r, 3);
}

// 17 fields; a cylinder wall gives 16 tokens, its sixth region value (token 13) is implied.
bool read_rigid_wall(TokenCursor& in, Record& r) {
  // Field 1 decides the layout, so it has to be read before the rest. A cylinder has 1 + 1 + 11 =
  // 13 tokens before the gap; the placeholder becomes field 13 and the last three tokens land in
  // 14..16, where build_rigid_walls expects the motion for the other wall types too.
  if (!take(in, r, 1)) return false;
  if (r[1] != "cylinder") return take(in, r, 15);
  if (!take(in, r, 11)) return false;
  pad(r, 1);
  return take(in, r, 3);
}

// 10 fields: "area" gives all 10 tokens, "rigid_element" 5 and "part" 8.
bool read_velocity(TokenCursor& in, Record& r) {
  // Field 2, the target, sets how many tokens follow. A part such as "v1 rz part disk 10 0 0 5"
  // gives 8 tokens and two placeholders. An unknown target is read with the full layout of "area",
  // as velocity_record also treats it.
  if (!take(in, r, 2)) return false;
  if (r[2] == "rigid_element") {
    if (!take(in, r, 2)) return false;
    pad(r, 5);
    return true;
  }
  if (r[2] == "part") {
    if (!take(in, r, 5)) return false;
    pad(r, 2);
    return true;
  }
  return take(in, r, 7);
}

// 14 fields: the "round" regions give 14 tokens, "area" 13 (no seventh region value).
bool read_element_contact(TokenCursor& in, Record& r) {
  // Field 2 is the region word. For "area" the placeholder becomes field 13, the last region
  // value; any other word, known or not, takes the full layout.
  if (!take(in, r, 2)) return false;
  if (r[2] != "area") return take(in, r, 11);
  if (!take(in, r, 10)) return false;
  pad(r, 1);
  return true;
}

// Reads records up to the token "%". False when the file ends inside the section; the
// complete records read so far are kept and an unfinished one is reported and dropped.
bool read_section(TokenCursor& in, const std::string& file, const char* section,
                  RecordReader read_rest, std::vector<Record>& records) {
  // Clearing here means the caller gets the records of this section alone. The "%" is recognised
  // where a record would begin, so an empty section is valid and returns true with no records.
  records.clear();
  std::string first;
  while (next_token(in, first)) {
    if (first == "%") return true;
    Record record{first};
    if (!read_rest(in, record)) {
      // The number shown is the count of complete records, which is also the zero-based index of
      // the unfinished one and so matches the ids that the builders assign.
      report_warning("  %s: the file ends inside record %zu of %s; the record is ignored\n",
                     file.c_str(), records.size(), section);
      return false;
    }
    records.push_back(record);
  }
  return false;
}

// Exact, case-sensitive lookup in two parallel arrays, which must both hold at least n entries.
// The caller picks a value for unknown that is not a code of its own table: 0 where codes start at
// 1, -1 where 0 is a valid code.
int code_of(const std::string& word, const char* const* words, const int* codes, int n,
            int unknown) {
  for (int i = 0; i < n; ++i)
    if (word == words[i]) return codes[i];
  return unknown;
}

// record is the zero-based index within the section, the same number as the id stored in the table
// entry.
void warn_word(const std::string& file, const char* section, int record, const char* field,
               const std::string& word) {
  report_warning("  WARNING: %s: %s record %d: unknown %s \"%s\"\n", file.c_str(), section, record,
                 field, word.c_str());
}

// "area" and "plane" share code 1, so wall_type alone cannot tell them apart; the word itself
// stays in wall_type_name. 0 marks an unknown type.
int wall_type_code(const std::string& w) {
  static const char* const words[] = {"area", "plane", "cylinder"};
  static const int codes[] = {1, 1, 2};
  return code_of(w, words, codes, 3, 0);
}

// A plane may be named by its two axes or by its normal: "yz" and "x" both give 0, "xz" and "y"
// give 1, "xy" and "z" give 2. Because 0 is valid, an unknown word gives -1.
int wall_axis_code(const std::string& w) {
  static const char* const words[] = {"yz", "x", "xz", "y", "xy", "z", "r"};
  static const int codes[] = {0, 0, 1, 1, 2, 2, 3};
  return code_of(w, words, codes, 7, -1);
}

// The code is the sign itself, which leaves 0 free to mean unknown.
int side_code(const std::string& w) {
  static const char* const words[] = {"+", "-"};
  static const int codes[] = {1, -1};
  return code_of(w, words, codes, 2, 0);
}

// x, y, z take 0..2 and rx, ry, rz take 3..5 in the same axis order, so code minus 3 is the axis
// of an r direction. Unknown words give -1.
int velocity_dir_code(const std::string& w) {
  static const char* const words[] = {"x", "y", "z", "rx", "ry", "rz"};
  static const int codes[] = {0, 1, 2, 3, 4, 5};
  return code_of(w, words, codes, 6, -1);
}

// velocity_record branches on these numbers: 2 and 3 carry an object name in field 3, while 1 and
// the unknown code 0 carry the value there.
int velocity_target_code(const std::string& w) {
  static const char* const words[] = {"area", "rigid_element", "part"};
  static const int codes[] = {1, 2, 3};
  return code_of(w, words, codes, 3, 0);
}

// Here 0 is the valid code of "all", so unknown has to be -1; build_element_contacts replaces it
// by 0 after the warning.
int contact_scope_code(const std::string& w) {
  static const char* const words[] = {"all", "part"};
  static const int codes[] = {0, 1};
  return code_of(w, words, codes, 2, -1);
}

// The three round regions share code 2; which axis was written survives in region_name alone.
int contact_region_code(const std::string& w) {
  static const char* const words[] = {"area", "round_x", "round_y", "round_z"};
  static const int codes[] = {1, 2, 2, 2};
  return code_of(w, words, codes, 4, 0);
}

// Stores the expression in its fixed-size field and evaluates that stored text rather than the
// token, so the number matches the text kept beside it. N comes from the array type, so field must
// be a real array and not a pointer.
template <std::size_t N>
double evaluate_into(char (&field)[N], const std::string& token, const char* what) {
  copy_expression(field, token.c_str(), what);
  return evaluate(field);
}

// Unlike the other tables this one owns no storage: it writes into materials that must already be
// loaded. Several records for one name are applied in file order, so the last one wins.
void apply_material_extra(const std::vector<Record>& records) {
  std::printf("  mat_info_num=%d\n", static_cast<int>(records.size()));
  for (const Record& r : records) {
    const double G = evaluate(r[1].c_str());
    const double Sy = evaluate(r[2].c_str());
    const double Sd = evaluate(r[3].c_str());
    std::printf("%s:G=%.3e, Sy=%.3e, Sd=%.3e\n", r[0].c_str(), G, Sy, Sd);
    // The smaller of the declared count and the vector size bounds the search, so the index stays
    // inside the vector even when the two differ. The search stops at the first material with the
    // name.
    const int count = std::min(material_num, static_cast<int>(material.size()));
    int found = -1;
    for (int m = 0; m < count && found < 0; ++m)
      if (r[0] == material[m].name) found = m;
    if (found < 0) {
      std::printf("  no material is named %s; its extra constants are ignored\n", r[0].c_str());
      continue;
    }
    material[found].G = G;
    material[found].Sy = Sy;
    material[found].Sd = Sd;
  }
}

void build_rigid_walls(const std::vector<Record>& records, const std::string& file) {
  // The table is replaced as a whole, and rigid_wall_num is set with it so that count and vector
  // agree. Starting from RigidWall{} keeps values of an earlier table out of the new entries.
  rigid_wall.assign(records.size(), RigidWall{});
  rigid_wall_num = static_cast<int>(records.size());
  std::printf("  rigid_wall_num=%d\n", rigid_wall_num);
  std::printf(" RIGID_WALL\n");
  for (int i = 0; i < rigid_wall_num; ++i) {
    const Record& r = records[i];
    RigidWall& w = rigid_wall[i];
    w.id = i;
    copy_text(w.name, r[0].c_str(), "RIGID_WALL name");
    copy_text(w.wall_type_name, r[1].c_str(), "RIGID_WALL type");
    w.wall_type = wall_type_code(r[1]);
    // A wall with an unknown type, axis or side is still stored with its marker code, so ids stay
    // equal to record positions.
    if (w.wall_type == 0) warn_word(file, "RIGID_WALL", i, "wall type", r[1]);
    copy_text(w.axis_name, r[2].c_str(), "RIGID_WALL axis");
    w.axis = wall_axis_code(r[2]);
    if (w.axis < 0) warn_word(file, "RIGID_WALL", i, "axis", r[2]);
    w.side = side_code(r[3]);
    if (w.side == 0) warn_word(file, "RIGID_WALL", i, "side", r[3]);
    // Field map of the 17: 4..7 parameters, 8..13 region, 14..16 motion. read_rigid_wall
    // guarantees the count, so the indices are not checked here.
    for (int k = 0; k < 4; ++k)
      w.param[k] = evaluate_into(w.param_expr[k], r[4 + k], "RIGID_WALL parameter");
    for (int k = 0; k < 6; ++k)
      w.region[k] = evaluate_into(w.region_expr[k], r[8 + k], "RIGID_WALL region");
    // The motion is kept as text and not evaluated here, unlike the parameters and the region.
    for (int k = 0; k < 3; ++k)
      copy_expression(w.motion_expr[k], r[14 + k].c_str(), "RIGID_WALL motion");
    std::printf(" %d: %s, %s, %s\n", w.id, w.name, w.wall_type_name, w.axis_name);
    std::printf("    %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e]\n", w.param_expr[0], w.param[0],
                w.param_expr[1], w.param[1], w.param_expr[2], w.param[2], w.param_expr[3],
                w.param[3]);
    std::printf("    %.3e, %.3e, %.3e, %.3e, %.3e, %.3e\n", w.region[0], w.region[1], w.region[2],
                w.region[3], w.region[4], w.region[5]);
    std::printf("    %s, %s, %s\n", w.motion_expr[0], w.motion_expr[1], w.motion_expr[2]);
  }
}

// Fields 3..9 by target: "area" the velocity and the box; the others a name, the velocity
// and (for a part) the centre of rotation in area[1..3].
VelocityCondition velocity_record(const Record& r, int id, const char* section,
                                  const std::string& file) {
  // Shared by INITIAL_VELOCITY and VELOCITY_INPUT; section serves the warnings alone. An unknown
  // direction or target is reported, and the record is kept with its marker code.
  VelocityCondition v{};
  v.id = id;
  copy_text(v.name, r[0].c_str(), "velocity name");
  copy_text(v.dir_name, r[1].c_str(), "velocity direction");
  v.dir = velocity_dir_code(r[1]);
  if (v.dir < 0) warn_word(file, section, id, "direction", r[1]);
  copy_text(v.target_name, r[2].c_str(), "velocity target");
  v.target = velocity_target_code(r[2]);
  if (v.target == 0) warn_word(file, section, id, "target", r[2]);
  // Field 3 is the object name here, which moves the value to field 4 and the area values to 5..9.
  // For "v1 rz part disk 10 0 0 5" value is 10, area[1..3] is 0, 0, 5, and area[4..5] come from
  // the placeholders.
  if (v.target == 2 || v.target == 3) {
    copy_text(v.target_object, r[3].c_str(), "velocity target name");
    v.value = evaluate_into(v.value_expr, r[4], "velocity value");
    // No field of these layouts belongs to slot 0, so its text and number are set by hand to
    // agree.
    copy_text(v.area_expr[0], "0.0", "velocity area");
    v.area[0] = 0.0;
    for (int k = 1; k < 6; ++k) {
      v.area[k] = evaluate_into(v.area_expr[k], r[4 + k], "velocity area");
      if (v.target == 2) v.area[k] = 0.0;
    }
    return v;
  }
  // With no object name the value sits in field 3 and the box in 4..9, so k = 0 reads field 4.
  v.value = evaluate_into(v.value_expr, r[3], "velocity value");
  for (int k = 0; k < 6; ++k) v.area[k] = evaluate_into(v.area_expr[k], r[4 + k], "velocity area");
  return v;
}

void build_initial_velocities(const std::vector<Record>& records, const std::string& file) {
  // A later INITIAL_VELOCITY section replaces an earlier one instead of adding to it. Ids restart
  // at 0 and equal the positions in the vector.
  initial_velocity.clear();
  for (std::size_t i = 0; i < records.size(); ++i)
    initial_velocity.push_back(
        velocity_record(records[i], static_cast<int>(i), "INITIAL_VELOCITY", file));
  initial_velocity_num = static_cast<int>(records.size());
  std::printf(" INITIAL_VELOCITY\n");
  for (const VelocityCondition& v : initial_velocity) {
    std::printf(" %d: %s, %s, %s, %s[%.3e]\n", v.id, v.name, v.dir_name, v.target_name,
                v.value_expr, v.value);
    std::printf("     %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e]\n", v.area_expr[0],
                v.area[0], v.area_expr[1], v.area[1], v.area_expr[2], v.area[2], v.area_expr[3],
                v.area[3], v.area_expr[4], v.area[4], v.area_expr[5], v.area[5]);
  }
}

// Same replacement rule as for the initial velocities, but on a separate table, so the two
// sections may come in either order.
void build_velocity_inputs(const std::vector<Record>& records, const std::string& file) {
  velocity_input.clear();
  for (std::size_t i = 0; i < records.size(); ++i)
    velocity_input.push_back(
        velocity_record(records[i], static_cast<int>(i), "VELOCITY_INPUT", file));
  velocity_input_num = static_cast<int>(records.size());
  std::printf(" VELOCITY_INPUT\n");
  for (const VelocityCondition& v : velocity_input) {
    std::printf(" %d: %s, %s, %s\n", v.id, v.name, v.dir_name, v.target_name);
    std::printf("    %.3e[%s]\n", v.value, v.value_expr);
    std::printf("     %.3e, %.3e, %.3e, %.3e, %.3e, %.3e\n", v.area[0], v.area[1], v.area[2],
                v.area[3], v.area[4], v.area[5]);
  }
}

void build_element_contacts(const std::vector<Record>& records, const std::string& file) {
  // Replaces the whole table, as for the walls. read_element_contact guarantees 14 fields: 3..6
  // are the parameters and 7..13 the region, where an "area" has a zero as its seventh value.
  element_contact_def.assign(records.size(), ElementContact{});
  element_contact_num = static_cast<int>(records.size());
  std::printf(" ELEMENT_CONTACT\n");
  for (int i = 0; i < element_contact_num; ++i) {
    const Record& r = records[i];
    ElementContact& c = element_contact_def[i];
    c.id = i;
    copy_text(c.name, r[0].c_str(), "ELEMENT_CONTACT name");
    copy_text(c.scope_name, r[1].c_str(), "ELEMENT_CONTACT scope");
    c.scope = contact_scope_code(r[1]);
    // An unknown scope falls back to 0, the code of "all", so the contact stays in force for
    // everything; an unknown region keeps its marker 0.
    if (c.scope < 0) {
      warn_word(file, "ELEMENT_CONTACT", i, "scope", r[1]);
      c.scope = 0;
    }
    copy_text(c.region_name, r[2].c_str(), "ELEMENT_CONTACT region");
    c.region_kind = contact_region_code(r[2]);
    if (c.region_kind == 0) warn_word(file, "ELEMENT_CONTACT", i, "region", r[2]);
    for (int k = 0; k < 4; ++k)
      c.param[k] = evaluate_into(c.param_expr[k], r[3 + k], "ELEMENT_CONTACT parameter");
    for (int k = 0; k < 7; ++k)
      c.region[k] = evaluate_into(c.region_expr[k], r[7 + k], "ELEMENT_CONTACT region");
    std::printf(" %d: %s, %s[%d],  %s[%d], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e]\n", c.id, c.name,
                c.scope_name, c.scope, c.region_name, c.region_kind, c.param_expr[0], c.param[0],
                c.param_expr[1], c.param[1], c.param_expr[2], c.param[2], c.param_expr[3],
                c.param[3]);
    std::printf("     %.3e, %.3e, %.3e, %.3e, %.3e, %.3e, %.3e\n", c.region[0], c.region[1],
                c.region[2], c.region[3], c.region[4], c.region[5], c.region[6]);
  }
}

// A plain number after a scalar keyword; a token that is no number is left to be read next.
bool read_scalar(TokenCursor& in, const std::string& file, const char* keyword, double& value) {
  // The token that is not a number must stay unread, because the dispatch loop takes it as the
  // next keyword. The callers ignore the result: value then still holds the earlier setting, which
  // is what they print.
  if (read_number_prefix(in, value)) return true;
  report_warning("  %s: %s is not followed by a number; it keeps %.3e\n", file.c_str(), keyword,
                 value);
  return false;
}

// The words are ordered in pairs per axis, plus before minus: "-y" is i = 3, so the axis is 3 / 2
// = 1 and the sign -1. "off" gives axis -1 and sign 0; any other word leaves both as they were.
void read_gravity(const std::string& word) {
  static const char* const words[] = {"+x", "-x", "+y", "-y", "+z", "-z"};
  for (int i = 0; i < 6; ++i) {
    if (word == words[i]) {
      gravity_axis = i / 2;
      gravity_sign = (i % 2 == 0) ? 1 : -1;
      return;
    }
  }
  if (word == "off") {
    gravity_axis = -1;
    gravity_sign = 0;
  }
}

// A word other than "on" or "off" leaves the flag unchanged, without a warning.
void read_switch(const std::string& word, int& flag) {
  if (word == "on") flag = 1;
  if (word == "off") flag = 0;
}

// A prefix match, so a token with characters attached, such as "RIGID_WALL:", still counts. A
// token shorter than the keyword does not match. Case matters.
bool starts_with(const std::string& token, const char* keyword) {
  return token.compare(0, std::strlen(keyword), keyword) == 0;
}

// Ties a section keyword to the reader that fixes the field count and to the function that indexes
// those fields; change the two together.
struct TableSection {
  const char* keyword;
  RecordReader reader;
  void (*build)(const std::vector<Record>&, const std::string&);
};

// Adapter that drops the file name, so that apply_material_extra fits the signature of the build
// pointer.
void build_material_extra(const std::vector<Record>& records, const std::string&) {
  apply_material_extra(records);
}

// The first match wins. No keyword here is a prefix of another, so the order of rows is free; a
// new keyword has to keep that true or stand before the shorter one.
const TableSection kTables[] = {
    {"MATERIAL_EXTRA_INFO", read_material_extra, build_material_extra},
    {"RIGID_WALL", read_rigid_wall, build_rigid_walls},
    {"INITIAL_VELOCITY", read_velocity, build_initial_velocities},
    {"VELOCITY_INPUT", read_velocity, build_velocity_inputs},
    {"ELEMENT_CONTACT", read_element_contact, build_element_contacts},
};

const TableSection* table_of(const std::string& token) {
  for (const TableSection& table : kTables)
    if (starts_with(token, table.keyword)) return &table;
  return nullptr;
}

// Reads a table section, prints the count and rebuilds or applies the table. False when the
// file ended inside the section.
bool read_table(TokenCursor& in, const std::string& file, const TableSection& table) {
  // The build step also runs for a section that was cut short, so its complete records take
  // effect; the false result then ends the reading in dispatch. An empty section empties its
  // table, except for the material constants, which stay as they are.
  std::vector<Record> records;
  const bool closed = read_section(in, file, table.keyword, table.reader, records);
  std::printf("  %d\n", static_cast<int>(records.size()));
  table.build(records, file);
  return closed;
}

// "Hexahedron one_point|eight_point": the explicit run's hexahedron; another word keeps it.
void read_hexahedron(const std::string& file, const std::string& word) {
  // The setting is changed first, so kept names the mode in force whether or not the word was
  // known.
  if (word == "one_point") hexa8_one_point = 1;
  if (word == "eight_point") hexa8_one_point = 0;
  const char* kept = hexa8_one_point == 1 ? "one_point" : "eight_point";
  if (word != "one_point" && word != "eight_point")
    report_warning("  %s: Hexahedron \"%s\" is not one_point or eight_point; it keeps %s\n",
                   file.c_str(), word.c_str(), kept);
  std::printf("  Hexahedron=%s\n", kept);
}

// "Hourglass stiffness|viscous [coefficient]": the form and its coefficient (1 for the stiffness
// form and 0.1 for the viscous one when no number follows); a coefficient that is not a finite
// number >= 0 would feed the hourglass patterns energy, so the default of the form stands.
void read_hourglass(TokenCursor& in, const std::string& file, const std::string& word) {
  if (word == "stiffness" || word == "viscous") {
    hourglass_viscous = word == "viscous" ? 1 : 0;
    const double fallback = hourglass_viscous ? 0.1 : 1.0;
    double kappa = fallback;
    // kappa starts at the default of the form, so a missing number needs no branch of its own. NaN
    // fails the comparison as well as isfinite. For example, "Hourglass viscous -1" ends with 0.1,
    // and "Hourglass viscous 0" keeps 0.
    if (read_number_prefix(in, kappa) && !(std::isfinite(kappa) && kappa >= 0.0)) {
      report_warning("  %s: Hourglass coefficient %g is not a number >= 0; it is %g\n",
                     file.c_str(), kappa, fallback);
      kappa = fallback;
    }
    hourglass_coefficient = kappa;
  } else {
    report_warning("  %s: Hourglass \"%s\" is not stiffness or viscous; it keeps %s %g\n",
                   file.c_str(), word.c_str(), hourglass_viscous == 1 ? "viscous" : "stiffness",
                   hourglass_coefficient);
  }
  std::printf("  Hourglass=%s %.3e\n", hourglass_viscous == 1 ? "viscous" : "stiffness",
              hourglass_coefficient);
}

// One top-level token; false when it ends the reading.
bool dispatch(TokenCursor& in, const std::string& file, const std::string& token) {
  // The tests match prefixes in order and the first hit returns. A keyword whose word is missing
  // because the file ends gives false, while a scalar without its number still returns true and
  // lets the loop go on.
  std::string word;
  if (starts_with(token, "d_time")) {
    read_scalar(in, file, "d_time", d_time);
    std::printf("  d_time=%.3e\n", d_time);
    std::printf("  strfind=%d\n", 0);
    return true;
  }
  if (starts_with(token, "end_time")) {
    read_scalar(in, file, "end_time", end_time);
    std::printf("  end_time=%.3e\n", end_time);
    return true;
  }
  if (starts_with(token, "output_frequency")) {
    if (!read_int_prefix(in, output_frequency))
      report_warning("  %s: output_frequency is not followed by an integer; it keeps %d\n",
                     file.c_str(), output_frequency);
    std::printf("  out_inc=%d\n", output_frequency);
    return true;
  }
  if (starts_with(token, "C_alfa")) {
    read_scalar(in, file, "C_alfa", C_alfa);
    std::printf("  C_alfa=%.3e\n", C_alfa);
    return true;
  }
  if (starts_with(token, "Gravity")) {
    if (!next_token(in, word)) return false;
    read_gravity(word);
    return true;
  }
  if (starts_with(token, "Plastic")) {
    if (!next_token(in, word)) return false;
    read_switch(word, plastic_analysis);
    std::printf("  Plastic=%s\n", word.c_str());
    std::printf("  plastic_analysis=%d\n", plastic_analysis);
    return true;
  }
  // This switch and the ELEMENT_CONTACT table differ in case alone; the case-sensitive prefix
  // match keeps them apart.
  if (starts_with(token, "Element_contact")) {
    if (!next_token(in, word)) return false;
    read_switch(word, element_contact);
    std::printf("  Element_contact=%s\n", word.c_str());
    std::printf("  element_contact=%d\n", element_contact);
    return true;
  }
  if (starts_with(token, "Unstable_step")) {
    if (!next_token(in, word)) return false;
    // Any word other than "go_on" or "stop" keeps the current choice, although the line printed
    // shows the word as written.
    if (word == "go_on") unstable_step_go_on = 1;
    if (word == "stop") unstable_step_go_on = 0;
    std::printf("  Unstable_step=%s\n", word.c_str());
    return true;
  }
  if (starts_with(token, "Hexahedron")) {
    if (!next_token(in, word)) return false;
    read_hexahedron(file, word);
    return true;
  }
  if (starts_with(token, "Hourglass")) {
    if (!next_token(in, word)) return false;
    read_hourglass(in, file, word);
    return true;
  }
  if (const TableSection* table = table_of(token)) return read_table(in, file, *table);
  // A leftover "%" token is skipped. Any other token ends the reading, so settings after a
  // misspelled keyword have no effect.
  return token[0] == '%';
}

// An analysis information file is a few tables of records; anything near this size is not one.
constexpr std::size_t kMaxAnalysisInfoBytes = std::size_t{64} << 20;

}  // namespace

// "run.v2.inp" becomes "run.v2.ana" and "a.b/model" becomes "a.b/model.ana".
std::string analysis_info_file_name(const char* model_path) {
  const std::string path(model_path);
  const long dot = last_dot_of_file_name(path);
  if (dot < 0) return path + ".ana";
  return path.substr(0, static_cast<std::size_t>(dot)) + ".ana";
}

bool load_analysis_info() {
  assert_store_owner();
  const std::string model_path(model_file_name);
  const std::string file = analysis_info_file_name(model_file_name);
  std::printf("n_=%ld\n", last_dot_of_file_name(model_path));
  std::printf("analysis_info_file_name:%s\n", file.c_str());
  // These defaults are set before the file is opened, so they also hold when there is none and no
  // choice from an earlier load survives. The coefficient 1.0 is the default of the stiffness
  // form, in step with hourglass_viscous = 0. Other settings and the tables keep their values
  // until a keyword changes them.
  unstable_step_go_on = 0;
  hexa8_one_point = 0;
  hourglass_viscous = 0;
  hourglass_coefficient = 1.0;
  analysis_info_refused = 0;
  TokenCursor in;
  if (!load_text_file(file.c_str(), in, kMaxAnalysisInfoBytes)) {
    std::printf("FILE OPEN ERROR\n");
    return false;
  }
  std::printf("ANALYSIS INFO FILE OPEN !!\n");
  std::string token;
  // The first token is read and discarded; the second one is the header word that is tested.
  next_token(in, token);
  next_token(in, token);
  if (token != "explicit") {
    report_warning("  %s: the header is not \"explicit\"; the rest of the file is not read\n",
                   file.c_str());
  } else {
    // The counter is not reset here, so its value before the loop is compared with the one after
    // it. That way texts refused elsewhere earlier do not count against this file.
    const int refused_before = refused_text_count();
    while (next_token(in, token)) {
      std::printf("%s\n", token.c_str());
      if (!dispatch(in, file, token)) break;
    }
    // The tables built so far stay in place; analysis_info_refused is what records the refusal,
    // and the function still returns true.
    if (refused_text_count() != refused_before) {
      analysis_info_refused = 1;
      report_error(
          "ERROR: %s: a text does not fit its field (see above): it is not cut to another "
          "expression; the explicit analysis will not start with this file\n",
          file.c_str());
    }
  }
  // Reached for every file that could be opened, including one with another header, so true means
  // opened and not accepted as an explicit analysis.
  time = 0.0;
  return true;
}

}  // namespace quarzel
