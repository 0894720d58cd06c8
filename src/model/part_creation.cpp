/*
 * Turns the part section of a model file into part records and judges them before meshing.
 * read_part_section lays the records out as fixed-length token rows in one flat list and sets
 * part_num; create_PART then walks that list by the same type table and fills the shared array
 * part. Both steps derive a record's length from its type word, so reader and builder must agree
 * on the layout. Materials and parent parts are looked up by name while a record is built, so the
 * material table and the parent must already be there. The remaining functions read the finished
 * records: a finiteness check, a longest dimension, and element and node estimates.
 */
#include "model/part_creation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/expression.h"
#include "model/report.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

// The counts say how many of a record's six size slots and six division slots hold file tokens;
// the rest is padding. Types read from a file keep 0 in both, because file_part_tokens counts
// their tokens.
struct PartTypeInfo {
  const char* word;
  int code;
  int sizes;      // size tokens of the record (after the parent name for codes >= 1000)
  int divisions;  // division tokens of the record
};

// RECT must stay first: read_part_section takes entry 0 as the layout of an unknown type word. No
// count may exceed 6, or the tokens behind the block would shift out of their slots.
constexpr PartTypeInfo kPartTypes[] = {
    {"RECT", 0, 3, 3},
    {"CYLI", 1, 2, 2},
    {"CYLI2RECT", 2, 3, 3},
    {"HOLLOWRECT", 3, 4, 4},
    {"HOLLOWCYLI", 4, 3, 3},
    {"TRAPEZOID", 5, 5, 3},
    {"TRIPOLE", 6, 4, 2},
    {"SPHERE", 7, 1, 1},
    {"ARCH", 8, 3, 3},
    {"HALF_ARCH", 9, 3, 3},
    {"HALF_CYLI", 10, 2, 2},
    {"QUART_CYLI", 11, 2, 2},
    {"STL", 12, 0, 0},
    {"VOL", 13, 0, 0},
    {"HALF_HOLLOWCYLI", 14, 3, 3},
    {"QUART_HOLLOWCYLI", 15, 3, 3},
    {"MSH", kMshPartType, 0, 0},
    {"INP", kInpPartType, 0, 0},
    {"CAD", kCadPartType, 0, 0},
    {"SURF_CIRCLE", 1000, 1, 0},
    {"SURF_RECT", 1001, 2, 0},
    {"HOLE_CYLI", 2000, 2, 0},
    {"HOLE_RECT", 2001, 3, 0},
    {"R_CHAMFER", 2002, 2, 0},
    {"FILLET", 2003, 2, 0},
    {"HOLE_HALFCYLI", 2004, 2, 0},
};

// The match is exact and case-sensitive. Callers must keep nullptr apart from RECT, since an
// unknown word is also stored with code 0.
const PartTypeInfo* find_part_type(const char* word) {
  for (const PartTypeInfo& t : kPartTypes) {
    if (std::strcmp(t.word, word) == 0) return &t;
  }
  return nullptr;
}

bool is_mesh_file_type(int code) {
  return code == 12 || code == 13;
}

// Tokens of the type block of a part read from a file: path and unit, then the group (MSH,
// INP) or the element size, the minimum size and the element kind (CAD).
int file_part_tokens(int code) {
  if (is_mesh_file_type(code)) return 2;
  if (code == kCadPartType) return 5;
  return is_imported_part_type(code) ? 3 : 0;
}

// Types whose divisions are stored as evaluated integers while the section is read.
bool stores_integer_divisions(int code) {
  return (code >= 3 && code <= 7) || code == 14 || code == 15;
}

// A division value as an int, truncated toward zero; a value that is not a number counts 0.
int truncate_division(double v) {
  // Plus infinity becomes INT_MAX, while minus infinity and NaN become 0. Finite values are
  // clamped before the cast, because converting an out-of-range double to int is undefined.
  if (!std::isfinite(v)) return v > 0 ? INT_MAX : 0;
  return static_cast<int>(
      std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// HOLLOWRECT db and dh: even and at least 4. The largest int is odd and rounds down instead;
// the mesh count check then refuses it.
int hollow_rect_division(int d) {
  // For example 5 becomes 6, while 1, 2 and 3 all end at 4, as does a negative value.
  if (d > 0 && d % 2 == 1) d = d < INT_MAX ? d + 1 : d - 1;
  return d < 4 ? 4 : d;
}

struct ColorWord {
  const char* word;
  double rgb[3];
};

constexpr ColorWord kColors[] = {
    {"blue", {0, 0, 1}},       {"red", {1, 0, 0}},
    {"lime", {0, 1, 0}},       {"green", {0, 0.5, 0}},
    {"magenta", {1, 0, 1}},    {"purple", {0.5, 0, 0.5}},
    {"orange", {1, 0.5, 0}},   {"yellow", {1, 1, 0}},
    {"brown", {0.5, 0.5, 0}},  {"cyan", {0, 1, 1}},
    {"black", {0, 0, 0}},      {"white", {1, 1, 1}},
    {"gray", {0.5, 0.5, 0.5}}, {"darkgray", {0.2, 0.2, 0.2}},
};

}  // namespace

// Appends each complete record to tokens and returns their number. A record is 4 heading tokens, 6
// sizes, 6 divisions and 6 placement values, 22 in all, with one more for a parent name. A CYLI
// record with sizes 0.01 0.05 and divisions 4 10 has 14 tokens in the file; its blocks are padded
// to 0.01 0.05 0 0 0 0 and 4 10 0 0 0 0.
int read_part_section(ModelInput& input, std::vector<std::string>& tokens) {
  int records = 0;
  std::string token;
  const size_t first_token = tokens.size();
  for (;;) {
    std::printf("%d\n", records);
    if (!next_model_token(input, token)) break;
    std::printf("%s, ", token.c_str());
    if (token == "%") break;
    // as_read holds the record's tokens as they stand in the file, for the short-record report.
    ModelRecord as_read{token};
    std::vector<std::string> record{token};
    RecordRead stop = RecordRead::kRecord;
    // Once this fails, complete turns false and no later block reads on, so a broken record cannot
    // swallow tokens of what follows.
    auto read = [&]() {
      if (!record_token(input, token, stop)) return false;
      as_read.push_back(token);
      return true;
    };
    bool complete = true;
    for (int k = 0; k < 3 && complete; ++k) {
      complete = read();
      if (complete) {
        std::printf("%s, ", token.c_str());
        record.push_back(token);
      }
    }
    const PartTypeInfo* type = nullptr;
    bool unknown_type = false;
    if (complete) {
      type = find_part_type(record[3].c_str());
      unknown_type = !type;
      std::printf("part_type_id=%d\n", type ? type->code : 0);
      if (type && type->code == 0) std::printf("RECT info\n");
    }
    // An unknown type needs some layout to find where its record ends, so it borrows the 3 sizes
    // and 3 divisions of RECT; type stays null to mark the difference.
    const PartTypeInfo& t = type ? *type : kPartTypes[0];
    // Reads count tokens and pads the block to pad_to entries. After a failed read it still pads,
    // which does no harm because an incomplete record is never appended to tokens.
    auto read_block = [&](int count, int pad_to, const char* pad, bool integer_divisions) {
      for (int k = 0; k < count && complete; ++k) {
        complete = read();
        if (!complete) break;
        if (integer_divisions) {
          // Truncation comes before the HOLLOWRECT rounding: 5.9 gives 5, then 6. The rewritten
          // number replaces the expression in the record, whereas as_read keeps the original text.
          int d = truncate_division(evaluate(token.c_str()));
          if (t.code == 3 && k < 2) d = hollow_rect_division(d);
          token = std::to_string(d);
        }
        std::printf(" %s,", token.c_str());
        record.push_back(token);
      }
      for (int k = count; k < pad_to; ++k) record.emplace_back(pad);
    };
    // The path, unit and other file settings share the six size slots, and the division slots are
    // filled with zeros, so placement starts at the same offset as in a RECT record.
    if (file_part_tokens(t.code) > 0) {
      read_block(file_part_tokens(t.code), 6, "0", false);
      for (int k = 0; k < 6; ++k) record.emplace_back("0");
    } else if (is_placeholder_part_type(t.code)) {
      // The parent name takes a slot of its own ahead of the sizes, which makes this record 23
      // tokens long and moves its sizes and placement one place on.
      read_block(1, 1, "0", false);
      read_block(t.sizes, 6, "0", false);
      for (int k = 0; k < 6; ++k) record.emplace_back("1");
    } else {
      read_block(t.sizes, 6, "0", false);
      read_block(t.divisions, 6, "0", type && stores_integer_divisions(t.code));
    }
    read_block(6, 6, "0", false);
    std::printf("\n");
    if (unknown_type) {
      report_warning(
          "WARNING: %s: part %s: unknown part type %s; it is read as a RECT record and gets no "
          "elements\n",
          input.file_name.c_str(), record[0].c_str(), record[3].c_str());
    }
    // A short record has its own report, so it is tested before the general end-of-input case.
    // Either way reading stops here, and the complete records before it are kept.
    if (stop == RecordRead::kShort) {
      reject_short_record(input, "part_info", records + 1, as_read);
      break;
    }
    if (!complete) {
      std::printf("part %s: the input ends inside the record; the record is dropped\n",
                  record[0].c_str());
      break;
    }
    tokens.insert(tokens.end(), record.begin(), record.end());
    ++records;
  }
  // create_PART takes its record count from part_num, so it must match what was appended to
  // tokens.
  part_num = records;
  part_num_o = part_num;
  std::printf("part_num=%d\n", part_num);
  std::printf("n=%d\n", static_cast<int>(tokens.size() - first_token));
  return records;
}

// An unknown colour becomes white in both name and RGB, so the two stay in agreement.
void set_part_color(PartInfo& p, const char* word) {
  copy_text(p.color, word, "part colour");
  for (const ColorWord& c : kColors) {
    if (std::strcmp(c.word, word) == 0) {
      std::copy_n(c.rgb, 3, p.color_rgb);
      return;
    }
  }
  p.color_rgb[0] = p.color_rgb[1] = p.color_rgb[2] = 1.0;
  copy_text(p.color, "white", "part colour");
}

// Text other than the four unit words is evaluated as an expression, so a numeric factor such as
// 0.0254 can stand in place of a unit.
double unit_scale_of(const char* unit) {
  if (std::strcmp(unit, "m") == 0 || std::strcmp(unit, "M") == 0) return 1.0;
  if (std::strcmp(unit, "mm") == 0 || std::strcmp(unit, "MM") == 0) return 0.001;
  return evaluate(unit);
}

// Fills p from the record t (22 or 23 tokens) with index i.
static void create_part_record(int i, const std::string* t, PartInfo& p) {
  p = PartInfo{};
  p.id = i;
  p.visible = 1;
  copy_text(p.name, t[0].c_str(), "part name");
  set_part_color(p, t[1].c_str());
  copy_text(p.material, t[2].c_str(), "part material");
  // An unknown name falls back to material 0; the model reader reports it once the material
  // table of the whole file is known.
  p.material_id = 0;
  // There is no break, so the last of several materials with the same name wins.
  for (int m = 0; m < static_cast<int>(material.size()) && m < material_num; ++m) {
    if (std::strcmp(material[m].name, p.material) == 0) p.material_id = m;
  }
  copy_text(p.part_type_name, t[3].c_str(), "part type");
  const PartTypeInfo* type = find_part_type(t[3].c_str());
  p.part_type = type ? type->code : 0;
  copy_text(p.unit, "M", "part unit");
  p.unit_scale = 1.0;
  copy_text(p.parent, "NONE", "part parent");
  p.parent_id = -1;
  // The slots are copied as text whatever the type. With a parent name in t[4], size_expr[0] holds
  // that name and the text of size[k] sits in size_expr[k + 1]; part_geometry_is_finite allows for
  // this shift.
  for (int k = 0; k < 6; ++k) {
    copy_expression(p.size_expr[k], t[4 + k].c_str(), "part size");
    copy_expression(p.div_expr[k], t[10 + k].c_str(), "part division");
  }
  // An unknown type enters none of these branches, so its sizes and divisions stay as a fresh
  // PartInfo has them, even though its part_type is 0 like RECT.
  if (type && file_part_tokens(type->code) > 0) {
    copy_text(p.parent, t[4].c_str(), "part file path");
    copy_text(p.unit, t[5].c_str(), "part unit");
    if (type->code == kCadPartType)
      for (int k = 2; k < 4; ++k) p.size[k] = evaluate(t[4 + k].c_str());
  } else if (type && is_placeholder_part_type(type->code)) {
    copy_text(p.parent, t[4].c_str(), "part parent");
    for (int k = 0; k < type->sizes; ++k) p.size[k] = evaluate(t[5 + k].c_str());
    // Parts below i are searched, so a parent must come earlier in the file; otherwise parent_id
    // stays -1. Of several earlier parts with the same name, the last is taken.
    for (int q = 0; q < i; ++q) {
      if (std::strcmp(part[q].name, p.parent) == 0) p.parent_id = q;
    }
  } else if (type) {
    for (int k = 0; k < type->sizes; ++k) p.size[k] = evaluate(t[4 + k].c_str());
    for (int k = 0; k < type->divisions; ++k)
      p.div[k] = truncate_division(evaluate(t[10 + k].c_str()));
  }
  p.unit_scale = unit_scale_of(p.unit);
  // Placement is the last six tokens of the record, so counting back from its length gives t + 16
  // for 22 tokens and t + 17 for 23.
  const std::string* place = t + (part_record_length(p.part_type) - 6);
  for (int k = 0; k < 3; ++k) {
    copy_expression(p.origin_expr[k], place[k].c_str(), "part origin");
    copy_expression(p.euler_expr[k], place[3 + k].c_str(), "part Euler angle");
    p.origin[k] = evaluate(place[k].c_str());
    p.euler_ang[k] = evaluate(place[3 + k].c_str());
  }
  std::printf("%s: parent=%s\n", p.name, p.parent);
  std::printf(" size:%.3e,%.3e,%.3e,%.3e,%.3e,%.3e\n", p.size[0], p.size[1], p.size[2], p.size[3],
              p.size[4], p.size[5]);
  std::printf("  div:%d,%d,%d,%d,%d,%d\n", p.div[0], p.div[1], p.div[2], p.div[3], p.div[4],
              p.div[5]);
  std::printf("  origin:%.3e,%.3e,%.3e\n", p.origin[0], p.origin[1], p.origin[2]);
  std::printf("  euler_ang:%.3e,%.3e,%.3e\n", p.euler_ang[0], p.euler_ang[1], p.euler_ang[2]);
}

// Rebuilds part from the start of tokens and returns false if the list runs out early. With
// part_num 3 and 44 tokens of two RECT records, the third finds nothing left, so part_num drops to
// 2 and matches the size of part.
bool create_PART(const std::vector<std::string>& tokens) {
  std::printf("create_PART\n");
  const int wanted = std::max(part_num, 0);
  part.clear();
  part.reserve(wanted);
  size_t at = 0;
  for (int i = 0; i < wanted; ++i) {
    const size_t left = tokens.size() - at;
    // The type word is the fourth token and is read only if it exists. With fewer than four left,
    // the RECT length applies and the check below ends the loop.
    const PartTypeInfo* type = left >= 4 ? find_part_type(tokens[at + 3].c_str()) : nullptr;
    const size_t length = part_record_length(type ? type->code : 0);
    if (left < length) {
      std::printf(
          "create_PART: the part list holds %d complete records, not %d; the rest is "
          "dropped\n",
          i, wanted);
      part_num = i;
      part_num_o = i;
      return false;
    }
    part.emplace_back();
    create_part_record(i, &tokens[at], part.back());
    at += length;
  }
  return true;
}

namespace {

bool field_is_finite(const char* file_name, const PartInfo& p, const std::string& field,
                     const char* text, double value) {
  if (std::isfinite(value)) return true;
  report_error("ERROR: %s: part %s: %s \"%s\" is not a finite number (%f)\n", file_name, p.name,
               field.c_str(), text, value);
  return false;
}

// A file's coordinates times a unit of 0 collapse to a point, and a negative one mirrors them.
bool unit_is_positive(const char* file_name, const PartInfo& p) {
  if (p.unit_scale > 0.0) return true;
  report_error("ERROR: %s: part %s: unit \"%s\" is not a positive length factor (%g)\n", file_name,
               p.name, p.unit, p.unit_scale);
  return false;
}

}  // namespace

// Reports each bad field it finds instead of stopping at the first: &= always evaluates its
// right-hand side, where && would skip it.
bool part_geometry_is_finite(const char* file_name) {
  static const char* const kAxes[3] = {"x", "y", "z"};
  bool ok = true;
  for (int i = 0; i < part_num && i < static_cast<int>(part.size()); ++i) {
    const PartInfo& p = part[i];
    // The lookup goes by the stored name, because part_type is 0 for both RECT and an unknown
    // word. An unknown type has no sizes to check, but its placement is still checked.
    const PartTypeInfo* type = find_part_type(p.part_type_name);
    const int sizes = type ? type->sizes : 0;
    const int text_at = type && is_placeholder_part_type(type->code) ? 1 : 0;  // after the parent
    for (int k = 0; k < sizes; ++k)
      ok &= field_is_finite(file_name, p, "size " + std::to_string(k + 1), p.size_expr[k + text_at],
                            p.size[k]);
    // Here && is wanted: a unit that is not finite is reported once and not again as not positive.
    if (type && file_part_tokens(type->code) > 0)
      ok &= field_is_finite(file_name, p, "unit", p.unit, p.unit_scale) &&
            unit_is_positive(file_name, p);
    if (type && type->code == kCadPartType) {
      ok &= field_is_finite(file_name, p, "element size", p.size_expr[2], p.size[2]);
      ok &= field_is_finite(file_name, p, "minimum size", p.size_expr[3], p.size[3]);
    }
    for (int k = 0; k < 3; ++k) {
      ok &= field_is_finite(file_name, p, std::string("origin ") + kAxes[k], p.origin_expr[k],
                            p.origin[k]);
      ok &= field_is_finite(file_name, p, std::string("Euler angle ") + std::to_string(k + 1),
                            p.euler_expr[k], p.euler_ang[k]);
    }
  }
  if (!ok) report_error("ERROR: %s: the model is not meshed\n", file_name);
  return ok;
}

// Longest dimension taken from the sizes, without unit_scale. Where s[0] is doubled it counts as a
// radius: CYLI 0.03 0.05 gives 0.06. Half and quarter shapes use the full 2 * s[0] as well. Types
// without a case, such as those read from files, return 0, which callers must not take for a real
// length.
double part_max_length(const PartInfo& p) {
  const double* s = p.size;
  switch (p.part_type) {
    case 0:
    case 3:
      return std::max({s[0], s[1], p.part_type == 0 ? s[2] : s[3]});
    case 1:
    case 10:
    case 11:
      return std::max(2 * s[0], s[1]);
    case 2:
    case 8:
    case 9:
      return std::max(s[0], s[2]);
    case 4:
    case 14:
    case 15:
      return std::max(2 * s[0], s[2]);
    case 5:
      return std::max({s[0], s[1] + s[2], s[3], s[4]});
    case 6:
      return std::max({s[0], s[2], s[3]});
    case 7:
      return 2 * s[0];
    default:
      return 0.0;
  }
}

long long estimated_elements(const PartInfo& p) {
  // In double so that absurd divisions cannot overflow; the result is clamped.
  const double d0 = p.div[0], d1 = p.div[1], d2 = p.div[2], d3 = p.div[3];
  // Integer division drops the odd remainder: div[0] = 5 gives 2, so a TRIPOLE with div[1] = 10
  // counts 3 * 10 * 2 * 2 = 120.
  const double half = static_cast<double>(p.div[0] / 2);
  double e = 0;
  switch (p.part_type) {
    case 0:
    case 5:
      e = d0 * d1 * d2;
      break;
    case 1:
    case 10:
    case 11:
      e = 4 * d0 * d0 * d1;
      break;
    case 2:
    case 8:
    case 9:
      // Outer square minus inner square, times the layers: divisions 2, 3, 5 give 4 * (25 - 9) * 5
      // = 320.
      e = 4 * ((d0 + d1) * (d0 + d1) - d1 * d1) * d2;
      break;
    case 3:
      // The full cross-section minus the hollow left inside d2 layers on each side: 10, 8, 1, 5
      // gives (80 - 6 * 8) * 5 = 160.
      e = (d1 * d0 - (d1 - 2 * d2) * (d0 - 2 * d2)) * d3;
      break;
    case 4:
    case 14:
    case 15:
      e = 4 * d0 * d1 * d2;
      break;
    case 6:
      e = 3 * d1 * half * half;
      break;
    case 7:
      e = 8 * d0 * d0 * d0;
      break;
    case 12:
    case 13:
    case kMshPartType:
    case kInpPartType:
    case kCadPartType:
      // A part read from a file has no divisions to multiply, so it gets a flat figure.
      e = 100000;
      break;
    default:
      e = 0;
      break;
  }
  // Negative products become 0. The upper limit also leaves room for estimated_nodes, whose factor
  // of 8 gives at most 8e15, well within long long.
  return static_cast<long long>(std::clamp(e, 0.0, 1e15));
}

// A rough figure from a fixed number of nodes per element: a RECT of 10 by 10 by 10 gives 8000, a
// file part 300000.
long long estimated_nodes(const PartInfo& p) {
  return estimated_elements(p) * (file_part_tokens(p.part_type) > 0 ? 3 : 8);
}

}  // namespace quarzel
