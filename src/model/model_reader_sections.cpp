/*
 * Turns the tokens of the model file's sections into records, and the records into tables of the
 * model store. A section is read up to its "%", incomplete or unknown records are reported and
 * counted as dropped, and the records left then replace the table. Two shared readers do the first
 * half, one for records of fixed length and one for records whose length depends on a word inside
 * them; the rigid sections use them as well. Expressions are evaluated as their section is read,
 * so parameters must stand in the file before the sections that use them.
 */
#include "model/model_reader_sections.h"

#include <cstdio>

#include "model/expression.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

// read_boundary_condition casts the position in this list to SupportAxis, so the order must match
// its values 0 to 3.
const std::vector<const char*> kPlaneWords = {"yz", "xz", "xy", "xyz"};
// Cast to SupportKind in the same way: inf is 0, area 1 and volume 2.
const std::vector<const char*> kRegionWords = {"inf", "area", "volume"};
// The order must match ForceType. read_force_record also relies on node being 0 when it chooses
// how many values to read.
const std::vector<const char*> kForceTypes = {"node", "area"};
const std::vector<const char*> kForceDirs = {"x", "y", "z"};

double eval(const std::string& text) {
  return evaluate(text.c_str());
}

std::string not_one_of(const char* field, const std::string& word, const char* allowed) {
  return std::string(field) + " \"" + word + "\" is not " + allowed;
}

}  // namespace

// Reports a problem without counting the record as dropped, for records that stay in their table.
void report_record(const ModelInput& input, const char* section, int record,
                   const std::string& name, const std::string& problem, const char* consequence) {
  report_error("ERROR: %s: %s record %d (%s): %s; %s\n", input.file_name.c_str(), section, record,
               name.c_str(), problem.c_str(), consequence);
}

void reject_record(const ModelInput& input, const char* section, int record,
                   const std::string& name, const std::string& problem, const char* consequence) {
  report_record(input, section, record, name, problem, consequence);
  // The section name picks the counter: a lost force of either kind goes to loads_dropped, the
  // rest to records_dropped. Both are set to zero at the start of a load, so they describe the
  // current one.
  const std::string kind = section;
  (kind == "apply_force" || kind == "rigid_force" ? loads_dropped : records_dropped)++;
}

// The whole word must match, including its case, unlike the section keywords, which need only
// begin a token. The position found serves as the code of the word.
int word_index(const std::string& word, const std::vector<const char*>& allowed) {
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (word == allowed[i]) return static_cast<int>(i);
  }
  return -1;
}

// Reads a token inside a record, where a "%" is an error and not the normal end. stop is set only
// on failure, so callers start it at kRecord.
bool record_token(ModelInput& input, std::string& token, RecordRead& stop) {
  if (!next_model_token(input, token)) {
    stop = RecordRead::kFileEnd;
    return false;
  }
  // The "%" has been consumed by now, so the section is over and the caller must not look for
  // another one.
  if (token != "%") return true;
  stop = RecordRead::kShort;
  return false;
}

void reject_short_record(const ModelInput& input, const char* section, int record,
                         const ModelRecord& r) {
  reject_record(input, section, record, r[0],
                "a \"%\" follows its first " + std::to_string(r.size()) + " tokens",
                "the record is incomplete and dropped, and the section ends at that \"%\"");
}

// True when the section's "%" was reached, also when it cut a record short; false when the file
// ended first. length counts the name. With length 4, the tokens a 1 2 3 b 4 % give one record and
// reject b as record 2, after its first 2 tokens.
bool read_fixed_records(ModelInput& input, const char* section, int length, bool echo,
                        std::vector<ModelRecord>& records) {
  std::string token;
  while (next_model_token(input, token)) {
    if (echo) std::printf(" %s", token.c_str());
    if (token == "%") return true;
    ModelRecord record{token};
    RecordRead stop = RecordRead::kRecord;
    // The size is tested before a token is taken, so a full record does not swallow the name of
    // the next one.
    while (static_cast<int>(record.size()) < length && record_token(input, token, stop)) {
      if (echo) std::printf(" %s", token.c_str());
      record.push_back(token);
    }
    // A record cut by the end of the file is left out of records; the caller's warning about the
    // cut section covers it.
    if (stop == RecordRead::kFileEnd) return false;
    if (echo) std::printf("\n");
    if (stop == RecordRead::kShort) {
      reject_short_record(input, section, static_cast<int>(records.size()) + 1, record);
      return true;
    }
    records.push_back(std::move(record));
  }
  return false;
}

std::vector<ModelRecord> read_checked_records(ModelInput& input, const char* section, int length,
                                              bool echo, const RecordCheck& check) {
  std::vector<ModelRecord> read;
  // A section cut by the end of the file still delivers its complete records.
  if (!read_fixed_records(input, section, length, echo, read)) {
    warn_section_cut(input, section, static_cast<int>(read.size()));
  }
  std::vector<ModelRecord> records;
  // The check runs after the whole section is read. It gets the record's position in the file from
  // 1, so when record 2 of 3 is rejected the last is still reported as 3, though its table index
  // becomes 1.
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!check || check(static_cast<int>(i) + 1, read[i])) records.push_back(std::move(read[i]));
  }
  return records;
}

std::vector<ModelRecord> read_variable_records(
    ModelInput& input, const char* section, const RecordReader& read_record,
    const std::function<std::string(const ModelRecord& r)>& unknown_length,
    const RecordCheck& check) {
  std::vector<ModelRecord> records;
  std::string token;
  // number goes up for rejected records too, so messages name the position in the file.
  for (int number = 1; next_model_token(input, token); ++number) {
    std::printf(" %s", token.c_str());
    if (token == "%") return records;
    ModelRecord r{token};
    const RecordRead got = read_record(number, r);
    // Only the end of the file leads to the warning after the loop; the other ways out have
    // consumed the section's "%" or skip to it first.
    if (got == RecordRead::kFileEnd) break;
    if (got == RecordRead::kShort) {
      std::printf("\n");
      reject_short_record(input, section, number, r);
      return records;
    }
    if (got == RecordRead::kUnreadable) {
      std::printf("\n");
      reject_record(
          input, section, number, r[0], unknown_length(r),
          "its length is unknown, so it and the rest of the section up to \"%\" are skipped");
      // Nothing marks where the next record begins, so reading can resume only after the "%".
      // Otherwise leftover values would be taken for record names.
      skip_to_section_end(input);
      return records;
    }
    if (!check || check(number, r)) records.push_back(std::move(r));
  }
  warn_section_cut(input, section, static_cast<int>(records.size()));
  return records;
}

void skip_to_section_end(ModelInput& input) {
  std::string token;
  // Consumes the "%" as well, so the next token read is the one after the section. The end of the
  // file also stops the loop.
  while (next_model_token(input, token) && token != "%") {
  }
}

namespace {

// No element can be built from a Young's modulus that is not positive or a Poisson's ratio
// outside (-1, 0.5): such a material is reported (an expression naming no parameter, such as
// "abc", reads as 0), though it stays in the table so that the parts keep their materials.
void check_elastic_constants(const ModelInput& input, int record, const ModelRecord& r,
                             const Material& m) {
  // The text quoted from the file is capped at 200 characters, which leaves room for the rest of
  // the message.
  char problem[320];
  // Written as a negated comparison so that a NaN is reported too; E <= 0.0 would be false for it.
  if (!(m.E > 0.0)) {
    std::snprintf(problem, sizeof problem, "E \"%.200s\" is %.3e, not a positive Young's modulus",
                  r[2].c_str(), m.E);
  } else if (!(m.nyu > -1.0 && m.nyu < 0.5)) {
    std::snprintf(problem, sizeof problem,
                  "nyu \"%.200s\" is %.3e, not a Poisson's ratio between -1 and 0.5", r[3].c_str(),
                  m.nyu);
  } else {
    return;
  }
  // Uses report_record and not reject_record, because the material is kept and must not count as
  // dropped.
  report_record(input, "material_info", record, m.name, problem,
                "no element of this material can be analysed");
}

}  // namespace

void read_material_info(ModelInput& input) {
  // The four fields are the name, p, E and nyu, in that order.
  const std::vector<ModelRecord> records = read_checked_records(input, "material_info", 4, false);
  // Parts and the element formulation index the material table, so a section without
  // records keeps the table it would have replaced.
  if (records.empty()) {
    report_warning(
        "WARNING: %s: the material_info section defines no material; the previous %d "
        "material(s) are kept\n",
        input.file_name.c_str(), material_num);
    std::printf("material_num=%d\n", material_num);
    return;
  }
  material_num = static_cast<int>(records.size());
  std::printf("material_num=%d\n", material_num);
  material.assign(material_num, Material{});
  for (int i = 0; i < material_num; ++i) {
    Material& m = material[i];
    const ModelRecord& r = records[i];
    m.id = i;
    copy_text(m.name, r[0].c_str(), "material name");
    m.p = eval(r[1]);
    m.E = eval(r[2]);
    m.nyu = eval(r[3]);
    m.G = m.Sy = m.Sd = 0.0;
    std::printf(" %s:p=%e, E=%e, nyu=%e\n", m.name, m.p, m.E, m.nyu);
    // No check was passed to the reader, so i + 1 is also the record's position in the section.
    check_elastic_constants(input, i + 1, r, m);
  }
}

// Each parameter is evaluated with the table holding only the parameters above it, so a value
// may use those and nothing below it.
void read_parameter(ModelInput& input) {
  const std::vector<ModelRecord> records = read_checked_records(input, "parameter", 2, false);
  const int count = static_cast<int>(records.size());
  std::printf("param_num=%d\n", count);
  // The old parameters go before the first evaluation, so a new expression cannot pick up a value
  // from the previous table.
  param.clear();
  param.reserve(count);
  param_num = 0;
  for (int i = 0; i < count; ++i) {
    Parameter p{};
    p.id = i;
    copy_text(p.name, records[i][0].c_str(), "parameter name");
    copy_expression(p.expr, records[i][1].c_str(), "parameter expression");
    p.value = eval(records[i][1]);
    param.push_back(p);
    // Raised only after the value is worked out, so a parameter cannot use itself. For records a,
    // b, c, the expression of b is evaluated while param_num is 1 and only a is in the table.
    param_num = i + 1;
    std::printf(" %s:%e\n", p.name, p.value);
  }
}

void read_boundary_condition(ModelInput& input) {
  // Nine fields are read whatever the region word is, so an "inf" support also needs six bounds in
  // the file.
  const std::vector<ModelRecord> records = read_checked_records(
      input, "boundary_condition", 9, true, [&input](int rec, const ModelRecord& r) {
        if (word_index(r[1], kPlaneWords) < 0) {
          reject_record(input, "boundary_condition", rec, r[0],
                        not_one_of("plane word", r[1], "yz, xz, xy or xyz"),
                        "the record is rejected");
          return false;
        }
        if (word_index(r[2], kRegionWords) < 0) {
          reject_record(input, "boundary_condition", rec, r[0],
                        not_one_of("region word", r[2], "inf, area or volume"),
                        "the record is rejected");
          return false;
        }
        return true;
      });
  bc_num = static_cast<int>(records.size());
  std::printf("bc_num=%d\n", bc_num);
  bc.assign(bc_num, BoundaryCondition{});
  for (int i = 0; i < bc_num; ++i) {
    BoundaryCondition& b = bc[i];
    const ModelRecord& r = records[i];
    b.id = i;
    copy_text(b.name, r[0].c_str(), "boundary condition name");
    copy_text(b.plane, r[1].c_str(), "boundary condition plane");
    copy_text(b.region, r[2].c_str(), "boundary condition region");
    // The check above let only listed words through, so neither cast can give unknown (-1).
    b.axis = static_cast<SupportAxis>(word_index(r[1], kPlaneWords));
    b.kind = static_cast<SupportKind>(word_index(r[2], kRegionWords));
    for (int k = 0; k < 6; ++k) {
      copy_expression(b.value_expr[k], r[3 + k].c_str(), "boundary condition bound");
      b.value[k] = eval(r[3 + k]);
    }
    std::printf(" %d:%s, %s[%d], %s[%d]\n", b.id, b.name, b.plane, code_number(b.axis), b.region,
                code_number(b.kind));
    std::printf(" :%s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e],\n", b.value_expr[0],
                b.value[0], b.value_expr[1], b.value[1], b.value_expr[2], b.value[2],
                b.value_expr[3], b.value[3], b.value_expr[4], b.value[4], b.value_expr[5],
                b.value[5]);
  }
}

namespace {

// One force record: name, type, direction, magnitude, then 3 point or 6 box expressions. A
// type word other than "node" or "area" leaves the record's length unknown.
RecordRead read_force_record(ModelInput& input, int number, ModelRecord& r) {
  std::string token;
  RecordRead stop = RecordRead::kRecord;
  if (!record_token(input, token, stop)) return stop;
  std::printf(" %s", token.c_str());
  r.push_back(token);
  if (!record_token(input, token, stop)) return stop;
  std::printf(" %d:%s", number, token.c_str());
  r.push_back(token);
  if (!record_token(input, token, stop)) return stop;
  r.push_back(token);
  // The magnitude is read before the type is judged, so r holds four fields when the record is
  // given up as unreadable.
  const int type = word_index(r[1], kForceTypes);
  if (type < 0) return RecordRead::kUnreadable;
  // A point force has 4 + 3 = 7 fields in the file and a box force 4 + 6 = 10.
  const int values = type == 0 ? 3 : 6;
  for (int k = 0; k < values; ++k) {
    if (!record_token(input, token, stop)) return stop;
    std::printf(" %s,", token.c_str());
    r.push_back(token);
  }
  // A point force carries three placeholders for the unused box fields.
  while (r.size() < 10) r.push_back("0.0");
  std::printf("\n");
  return RecordRead::kRecord;
}

void build_force(ApplyForce& f, int id, const ModelRecord& r) {
  f = ApplyForce{};
  f.id = id;
  copy_text(f.name, r[0].c_str(), "force name");
  copy_text(f.type_name, r[1].c_str(), "force type");
  copy_text(f.dir_name, r[2].c_str(), "force direction");
  // An unknown type word never gets here, since the reader gives up on such a record, so type is
  // node or area and the else branches below mean area.
  f.type = static_cast<ForceType>(word_index(r[1], kForceTypes));
  f.dir = word_index(r[2], kForceDirs);
  copy_expression(f.value_expr, r[3].c_str(), "force magnitude");
  f.value = eval(r[3]);
  // Both sets of expressions are filled whatever the type; the set that is not used reads "0.0".
  for (int k = 0; k < 3; ++k) {
    f.point[k] = 0.0;
    copy_expression(f.point_expr[k], f.type == ForceType::node ? r[4 + k].c_str() : "0.0",
                    "force point");
  }
  for (int k = 0; k < 6; ++k)
    copy_expression(f.area_expr[k], f.type == ForceType::area ? r[4 + k].c_str() : "0.0",
                    "force box");
  if (f.type == ForceType::node) {
    for (int k = 0; k < 3; ++k) f.point[k] = eval(r[4 + k]);
  } else {
    // The box values start at r[4], the same place as the point of a node force, so the type
    // decides how these fields are read.
    for (int k = 0; k < 6; ++k) f.area[k] = eval(r[4 + k]);
  }
}

void echo_force(const ApplyForce& f) {
  std::printf("%d:%s %s %s", f.id, f.name, f.type_name, f.dir_name);
  if (f.type == ForceType::node) {
    std::printf("  :%s=%.3e %s=%.3e %s=%.3e %s=%.3e", f.value_expr, f.value, f.point_expr[0],
                f.point[0], f.point_expr[1], f.point[1], f.point_expr[2], f.point[2]);
  } else {
    std::printf("  :%s=%.3e %s=%.3e %s=%.3e %s=%.3e %s=%.3e %s=%.3e %s=%.3e", f.value_expr, f.value,
                f.area_expr[0], f.area[0], f.area_expr[1], f.area[1], f.area_expr[2], f.area[2],
                f.area_expr[3], f.area[3], f.area_expr[4], f.area[4], f.area_expr[5], f.area[5]);
  }
  std::printf("\n");
}

}  // namespace

void read_apply_force(ModelInput& input) {
  const std::vector<ModelRecord> records = read_variable_records(
      input, "apply_force",
      [&input](int number, ModelRecord& r) { return read_force_record(input, number, r); },
      [](const ModelRecord& r) { return not_one_of("type word", r[1], "node or area"); },
      [&input](int number, const ModelRecord& r) {
        // A wrong direction word drops just this record, because its length is known and the next
        // one can still be found. A wrong type word ends the section.
        if (word_index(r[2], kForceDirs) >= 0) return true;
        reject_record(input, "apply_force", number, r[0],
                      not_one_of("direction word", r[2], "x, y or z"), "the record is rejected");
        return false;
      });
  force_num = static_cast<int>(records.size());
  std::printf("force_num=%d\n", force_num);
  force.assign(force_num, ApplyForce{});
  std::printf("Apply_Force\n");
  for (int i = 0; i < force_num; ++i) {
    // The id is the index in the new table, which falls behind the record number in the messages
    // once a record has been rejected.
    build_force(force[i], i, records[i]);
    echo_force(force[i]);
  }
}

}  // namespace quarzel
