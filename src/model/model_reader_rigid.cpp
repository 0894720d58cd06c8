// The rigid sections of the model file: rigid elements, forces on them and couplings
// between two of them.
#include "model/model_reader_rigid.h"

#include <algorithm>
#include <cstdio>

#include "model/expression.h"
#include "model/model_reader_sections.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

// The order is part of the code: word_index turns the word into its position, and
// read_rigid_element_record takes 0 as a box of six values and 1 as a round region of five.
const std::vector<const char*> kRigidRegions = {"area", "round"};
// The position in this list is stored as RigidForce::dir, so x, y, z give 0 to 2 and rx, ry, rz
// give 3 to 5. Reordering the words changes the stored codes.
const std::vector<const char*> kRigidDirs = {"x", "y", "z", "rx", "ry", "rz"};

double eval(const std::string& text) {
  return evaluate(text.c_str());
}

// Appends count tokens to r. On false, stop says whether the file ended or a "%" came early, and r
// keeps the tokens read so far, which reject_short_record counts for its message.
bool read_echoed(ModelInput& input, ModelRecord& r, int count, RecordRead& stop) {
  std::string token;
  for (int k = 0; k < count; ++k) {
    if (!record_token(input, token, stop)) return false;
    std::printf(" %s", token.c_str());
    r.push_back(token);
  }
  return true;
}

// name, x, y, z, region word, then six box values ("area") or five values whose first is the
// axis letter ("round", padded with one "0.0" so every record has 11 fields).
RecordRead read_rigid_element_record(ModelInput& input, ModelRecord& r) {
  RecordRead stop = RecordRead::kRecord;
  // The caller has already put the name in r[0], so these four tokens fill r[1] to r[4] and the
  // region word is at r[4].
  if (!read_echoed(input, r, 4, stop)) return stop;
  const int region = word_index(r[4], kRigidRegions);
  if (region < 0) return RecordRead::kUnreadable;
  if (!read_echoed(input, r, region == 0 ? 6 : 5, stop)) return stop;
  // A round record has 1 + 4 + 5 = 10 fields at this point. The padding makes it 11, so
  // build_rigid_element can read r[5] to r[10] for either region word.
  if (region == 1) r.push_back("0.0");
  std::printf("\n");
  return RecordRead::kRecord;
}

// Keeps each number twice, as the expression text and as its value. The value is worked out here,
// with the parameters known when the section is read.
void build_rigid_element(RigidElement& e, int id, const ModelRecord& r) {
  e = RigidElement{};
  e.id = id;
  copy_text(e.name, r[0].c_str(), "rigid element name");
  for (int k = 0; k < 3; ++k) {
    copy_expression(e.point_expr[k], r[1 + k].c_str(), "rigid element point");
    e.point[k] = eval(r[1 + k]);
  }
  copy_text(e.region_name, r[4].c_str(), "rigid element region");
  // The reader lets through no region word but area and round, so 0 means area.
  e.round = r[4] == "round" ? 1 : 0;
  for (int k = 0; k < 6; ++k) {
    copy_expression(e.region_expr[k], r[5 + k].c_str(), "rigid element region value");
    e.region[k] = eval(r[5 + k]);
  }
}

// Whether fields 1..names of record r name defined rigid elements; the first that does not is
// reported and the record rejected.
bool names_rigid_elements(const ModelInput& input, const char* section, int number,
                          const ModelRecord& r, int names) {
  // Field 0 is the record's own name, so the element names start at field 1: a rigid_force has one
  // and a rigid_combine two. Stopping at the first unknown name counts a record as dropped once,
  // even when both its names are unknown.
  for (int k = 1; k <= names; ++k) {
    if (rigid_element_index(r[k]) >= 0) continue;
    reject_record(
        input, section, number, r[0],
        "it names the rigid element \"" + r[k] + "\", which no rigid_element record defines",
        "the record is rejected");
    return false;
  }
  return true;
}

}  // namespace

int rigid_element_index(const std::string& name) {
  int found = -1;
  // The count and the vector are separate variables of the store, so the smaller of the two bounds
  // the search.
  const int count = std::min(rigid_element_num, static_cast<int>(rigid_element.size()));
  for (int i = 0; i < count; ++i) {
    // The search goes on after a match, so a later duplicate wins: for elements named a, b, a the
    // name "a" gives index 2.
    if (name == rigid_element[i].name) found = i;
  }
  return found;
}

void relink_rigid_combines(const std::string& source) {
  const int count = std::min(rigid_combine_num, static_cast<int>(rigid_combine.size()));
  for (int i = 0; i < count; ++i) {
    RigidCombine& c = rigid_combine[i];
    c.rigid_a_id = rigid_element_index(c.rigid_a);
    c.rigid_b_id = rigid_element_index(c.rigid_b);
    // Without an element A there is no point to copy, so the combine keeps the one it had.
    if (c.rigid_a_id >= 0) {
      for (int k = 0; k < 3; ++k) c.point[k] = rigid_element[c.rigid_a_id].point[k];
    }
    // Each name is tested by itself, so a combine that has lost both elements gives two warnings.
    for (const char* name : {c.rigid_a, c.rigid_b}) {
      if (rigid_element_index(name) >= 0) continue;
      report_warning(
          "WARNING: %s: rigid_combine %d (%s) names the rigid element \"%s\", which the rigid "
          "elements read from it do not include; that link is cleared\n",
          source.c_str(), i, c.name, name);
    }
  }
}

// Replaces the whole table, also when the section holds no usable record. rigid_force and
// rigid_combine look names up in the table as it stands when they are read, so this section has to
// come before them in the file.
void read_rigid_element(ModelInput& input) {
  const std::vector<ModelRecord> records = read_variable_records(
      input, "rigid_element",
      [&input](int, ModelRecord& r) { return read_rigid_element_record(input, r); },
      [](const ModelRecord& r) { return "region word \"" + r[4] + "\" is not area or round"; });
  // The ids given below are positions among the records kept. They can differ from the record
  // numbers in the messages, which count rejected records too.
  rigid_element_num = static_cast<int>(records.size());
  std::printf("rigid_element_num=%d\n", rigid_element_num);
  rigid_element.assign(rigid_element_num, RigidElement{});
  std::printf("Rigid_Element\n");
  for (int i = 0; i < rigid_element_num; ++i) {
    RigidElement& e = rigid_element[i];
    build_rigid_element(e, i, records[i]);
    std::printf(" %d:%s\n", e.id, e.name);
    std::printf("   %.3e,%.3e,%.3e\n", e.point[0], e.point[1], e.point[2]);
    std::printf("   %.3e,%.3e,%.3e,%.3e,%.3e,%.3e\n", e.region[0], e.region[1], e.region[2],
                e.region[3], e.region[4], e.region[5]);
    std::printf("\n");
  }
}

void read_rigid_force(ModelInput& input) {
  const std::vector<ModelRecord> records = read_checked_records(
      input, "rigid_force", 4, true, [&input](int number, const ModelRecord& r) {
        // The direction is tested before the element name, so a record with both wrong is reported
        // for its direction alone and counted once.
        if (word_index(r[2], kRigidDirs) < 0) {
          reject_record(input, "rigid_force", number, r[0],
                        "direction word \"" + r[2] + "\" is not x, y, z, rx, ry or rz",
                        "the record is rejected");
          return false;
        }
        return names_rigid_elements(input, "rigid_force", number, r, 1);
      });
  rigid_force_num = static_cast<int>(records.size());
  std::printf("rigid_force_num=%d\n", rigid_force_num);
  rigid_force.assign(rigid_force_num, RigidForce{});
  std::printf("Rigid_FORCE\n");
  for (int i = 0; i < rigid_force_num; ++i) {
    RigidForce& f = rigid_force[i];
    const ModelRecord& r = records[i];
    f.id = i;
    copy_text(f.name, r[0].c_str(), "rigid force name");
    copy_text(f.rigid_name, r[1].c_str(), "rigid force element name");
    copy_text(f.dir_name, r[2].c_str(), "rigid force direction");
    // The check above has already turned away unknown words, so this is 0 to 5 and not -1.
    f.dir = word_index(r[2], kRigidDirs);
    copy_expression(f.value_expr, r[3].c_str(), "rigid force magnitude");
    f.value = eval(r[3]);
    std::printf(" %d:%s\n", f.id, f.name);
    std::printf("   %s, %s[%d], %s[%.3e]\n", f.rigid_name, f.dir_name, f.dir, f.value_expr,
                f.value);
  }
}

void read_rigid_combine(ModelInput& input) {
  const std::vector<ModelRecord> records = read_checked_records(
      input, "rigid_combine", 9, true, [&input](int number, const ModelRecord& r) {
        // Both elements must exist, since the loop below uses the index of A without testing it
        // again.
        return names_rigid_elements(input, "rigid_combine", number, r, 2);
      });
  rigid_combine_num = static_cast<int>(records.size());
  std::printf("rigid_combine_num=%d\n", rigid_combine_num);
  rigid_combine.assign(rigid_combine_num, RigidCombine{});
  std::printf("Rigid_Combine\n");
  for (int i = 0; i < rigid_combine_num; ++i) {
    RigidCombine& c = rigid_combine[i];
    const ModelRecord& r = records[i];
    c.id = i;
    copy_text(c.name, r[0].c_str(), "rigid combine name");
    copy_text(c.rigid_a, r[1].c_str(), "rigid combine element A");
    copy_text(c.rigid_b, r[2].c_str(), "rigid combine element B");
    c.rigid_a_id = rigid_element_index(r[1]);
    c.rigid_b_id = rigid_element_index(r[2]);
    // The names were looked up in this same table during the check, so rigid_a_id is a valid index
    // here. If the check were loosened, -1 would read before the start of the array.
    for (int k = 0; k < 3; ++k) c.point[k] = rigid_element[c.rigid_a_id].point[k];
    // The file gives no rotation for a combine, so it starts as the identity matrix.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) c.rot[a][b] = a == b ? 1.0 : 0.0;
    // The six coefficients follow the name and the two elements, so they are r[3] to r[8] of the
    // nine fields.
    for (int k = 0; k < 6; ++k) {
      copy_expression(c.value_expr[k], r[3 + k].c_str(), "rigid combine coefficient");
      c.value[k] = eval(r[3 + k]);
    }
    std::printf(" %d:%s\n", c.id, c.name);
    std::printf("   %s[%d], %s[%d]\n", c.rigid_a, c.rigid_a_id, c.rigid_b, c.rigid_b_id);
    std::printf("   %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e], %s[%.3e]\n", c.value_expr[0],
                c.value[0], c.value_expr[1], c.value[1], c.value_expr[2], c.value[2],
                c.value_expr[3], c.value[3], c.value_expr[4], c.value[4], c.value_expr[5],
                c.value[5]);
    std::printf("\n");
  }
}

}  // namespace quarzel
