#include "model/model_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <numeric>
#include <string>

#include "model/mesh_parts.h"
#include "model/model_reader_sections.h"
#include "model/model_store.h"
#include "model/node_directions.h"
#include "model/part_creation.h"
#include "model/record_numbers.h"
#include "model/report.h"
#include "model/safe_file.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"

namespace quarzel {

namespace {

enum class Keyword {
  kMaterial,
  kModeNum,
  kStepNum,
  kIteration,
  kParameter,
  kPart,
  kSupport,
  kForce,
  kRigidElement,
  kRigidForce,
  kRigidCombine,
  kComment,
  kEnd,
  kNone
};

// Tested in this order; a token selects the first keyword it begins with.
const struct {
  const char* word;
  Keyword keyword;
} kKeywords[] = {
    {"material_info", Keyword::kMaterial},
    {"mode_num", Keyword::kModeNum},
    {"step_num", Keyword::kStepNum},
    {"iteration", Keyword::kIteration},
    {"parameter", Keyword::kParameter},
    {"part_info", Keyword::kPart},
    {"boundary_condition", Keyword::kSupport},
    {"apply_force", Keyword::kForce},
    {"rigid_element", Keyword::kRigidElement},
    {"rigid_force", Keyword::kRigidForce},
    {"rigid_combine", Keyword::kRigidCombine},
    {"%", Keyword::kComment},
    {"END", Keyword::kEnd},
};

Keyword keyword_of(const std::string& token) {
  for (const auto& k : kKeywords) {
    if (token.compare(0, std::char_traits<char>::length(k.word), k.word) == 0) return k.keyword;
  }
  return Keyword::kNone;
}

// A model file is a few thousand records of text; anything near this size is not one.
constexpr std::size_t kMaxModelFileBytes = std::size_t{256} << 20;

// Reads the whole file; false when it is not a readable regular file of a model's size.
bool read_model_text(ModelInput& input) {
  return read_regular_file(input.file_name.c_str(), kMaxModelFileBytes, input.cursor.text) ==
         ReadStatus::kOk;
}

// mode_num, step_num and iteration: one integer, then one more token that is dropped. A value
// that is no integer is itself the dropped token (as a failed integer conversion leaves it).
void read_count_keyword(ModelInput& input, const std::string& keyword, int& target, int minimum) {
  std::printf("str=%s\n", keyword.c_str());
  std::string value;
  if (!next_model_token(input, value)) return;
  int parsed = 0;
  const bool is_int = model_token_int(value, parsed);
  if (is_int && parsed >= minimum) {
    target = parsed;
  } else {
    report_warning("WARNING: %s: %s \"%s\" is not an integer of at least %d; the value stays %d\n",
                   input.file_name.c_str(), keyword.c_str(), value.c_str(), minimum, target);
  }
  std::printf("%d\n", target);
  std::string dropped;
  if (is_int) next_model_token(input, dropped);
}

// Keywords met so far, by their Keyword value.
using SectionsSeen = bool[static_cast<int>(Keyword::kNone) + 1];

// Reads the file's sections in order; true when END was reached.
bool read_sections(ModelInput& input, SectionsSeen& seen) {
  std::string token;
  while (!input.ended && next_model_token(input, token)) {
    const Keyword keyword = keyword_of(token);
    seen[static_cast<int>(keyword)] = true;
    switch (keyword) {
      case Keyword::kMaterial:
        std::printf("str=%s\n", token.c_str());
        read_material_info(input);
        break;
      case Keyword::kParameter:
        std::printf("str=%s\n", token.c_str());
        read_parameter(input);
        break;
      case Keyword::kPart:
        std::printf("str=%s\n", token.c_str());
        read_part_info(input);
        break;
      case Keyword::kSupport:
        std::printf("str=%s\n", token.c_str());
        read_boundary_condition(input);
        break;
      case Keyword::kForce:
        std::printf("str=%s\n", token.c_str());
        read_apply_force(input);
        break;
      case Keyword::kRigidElement:
        std::printf("%s\n", token.c_str());
        read_rigid_element(input);
        break;
      case Keyword::kRigidForce:
        std::printf("%s\n", token.c_str());
        read_rigid_force(input);
        break;
      case Keyword::kRigidCombine:
        std::printf("%s\n", token.c_str());
        read_rigid_combine(input);
        break;
      case Keyword::kModeNum:
      case Keyword::kStepNum:
        read_count_keyword(input, token, mode_num, 1);
        break;
      case Keyword::kIteration:
        read_count_keyword(input, token, iteration, 0);
        break;
      case Keyword::kEnd:
        std::printf("%s\n", token.c_str());
        return true;
      case Keyword::kComment:
      case Keyword::kNone:
        std::printf("%s\n", token.c_str());
        break;
    }
  }
  return false;
}

// A table whose section the file lacks keeps the previous model's records: say so, since the
// new model then carries loads or supports its file does not show. Before the first model with
// parts the tables hold the start-up material and parameter, which are no earlier model's.
void warn_kept_tables(const ModelInput& input, const SectionsSeen& seen, bool after_a_model) {
  if (!after_a_model) return;
  const struct {
    Keyword keyword;
    const char* section;
    int count;
  } tables[] = {{Keyword::kMaterial, "material_info", material_num},
                {Keyword::kParameter, "parameter", param_num},
                {Keyword::kPart, "part_info", part_num},
                {Keyword::kSupport, "boundary_condition", bc_num},
                {Keyword::kForce, "apply_force", force_num},
                {Keyword::kRigidElement, "rigid_element", rigid_element_num},
                {Keyword::kRigidForce, "rigid_force", rigid_force_num},
                {Keyword::kRigidCombine, "rigid_combine", rigid_combine_num}};
  for (const auto& t : tables) {
    if (seen[static_cast<int>(t.keyword)] || t.count <= 0) continue;
    report_warning(
        "WARNING: %s: %s: %d record%s kept from the previous model (the file has no %s "
        "section)\n",
        input.file_name.c_str(), t.section, t.count, t.count == 1 ? "" : "s", t.section);
  }
}

// Parts refer to materials by name; the index is taken from the final material table so that
// it always points at a material of that name. A name no material has falls back to material 0.
void resolve_part_materials(const ModelInput& input) {
  const int materials = std::min(material_num, static_cast<int>(material.size()));
  for (int i = 0; i < part_num; ++i) {
    PartInfo& p = part[i];
    int found = -1;
    for (int m = 0; m < materials; ++m) {
      if (std::string(p.material) == material[m].name) found = m;
    }
    if (found >= 0) {
      p.material_id = found;
      continue;
    }
    p.material_id = 0;
    if (materials > 0) {
      report_warning(
          "WARNING: %s: part %d (%s) names the material \"%s\", which material_info does not "
          "define; it uses material 0 (%s)\n",
          input.file_name.c_str(), i, p.name, p.material, material[0].name);
    } else {
      report_warning(
          "WARNING: %s: part %d (%s) names the material \"%s\", but the model defines no "
          "material\n",
          input.file_name.c_str(), i, p.name, p.material);
    }
  }
}

void copy_part_placements() {
  part_origin.assign(3 * static_cast<std::size_t>(part_num), 0.0);
  part_euler.assign(3 * static_cast<std::size_t>(part_num), 0.0);
  for (int i = 0; i < part_num; ++i) {
    for (int k = 0; k < 3; ++k) {
      part_origin[3 * i + k] = part[i].origin[k];
      part_euler[3 * i + k] = part[i].euler_ang[k];
    }
  }
}

// The result sets are indexed with ints, so their total stays below INT_MAX entries.
void limit_mode_num(const ModelInput& input) {
  const long long limit = fn > 0 ? INT_MAX / fn : INT_MAX;
  if (mode_num > limit) {
    report_warning(
        "WARNING: %s: mode_num=%d result sets of %d values exceed %d entries; mode_num is "
        "lowered to %lld\n",
        input.file_name.c_str(), mode_num, fn, INT_MAX, limit);
    mode_num = static_cast<int>(limit);
  }
}

// mode_num result sets of fn zeros.
void reset_results() {
  n_freq.assign(mode_num, 0.0);
  mode_order.resize(mode_num);
  std::iota(mode_order.begin(), mode_order.end(), 0);
  mode_vec.assign(static_cast<std::size_t>(fn) * mode_num, 0.0);
}

void set_bounding_box() {
  for (int c = 0; c < 3; ++c) size_info[c] = size_info[3 + c] = node_xyz[c];
  for (int n = 1; n < point_num; ++n) {
    for (int c = 0; c < 3; ++c) {
      size_info[c] = std::min(size_info[c], node_xyz[3 * n + c]);
      size_info[3 + c] = std::max(size_info[3 + c], node_xyz[3 * n + c]);
    }
  }
  for (int c = 0; c < 3; ++c) model_extent[c] = size_info[3 + c] - size_info[c];
  max_length = std::max({model_extent[0], model_extent[1], model_extent[2]});
  std::printf("max_length=%e\n", max_length);
}

// A load that ran out of memory leaves the start-up model (one node at the origin, no
// elements, parts or definitions) and gives back the memory of the part-built arrays.
void keep_empty_model() {
  set_empty_model();
  fn = 3;
}

// The load itself; building names what is being built, for the message when memory runs out.
// The input's text is read from its file unless it is given.
bool read_and_build_model(ModelInput& input, std::string& building, bool text_given) {
  if (!text_given && !read_model_text(input)) {
    report_error("INPUT FILE OPEN ERROR\n");
    return false;
  }
  std::printf("INPUT FILE OPEN !!\n");
  const bool after_a_model = part_num_o > 0;
  SectionsSeen seen = {};
  const int refused_before = refused_text_count();
  if (!read_sections(input, seen) && !input.cut_reported) {
    report_warning("WARNING: %s: the file ends without END; it is read as if END followed\n",
                   input.file_name.c_str());
  }
  if (refused_text_count() != refused_before) {
    report_error(
        "ERROR: %s: a text does not fit its field (see above): it is not cut to another "
        "expression; the model is not loaded\n",
        input.file_name.c_str());
    keep_empty_model();
    return false;
  }
  warn_kept_tables(input, seen, after_a_model);
  std::printf("MATERIAL DATA FILE CLOSE !!\n");

  copy_part_placements();
  resolve_part_materials(input);
  if (!part_geometry_is_finite(input.file_name.c_str()) ||
      !record_numbers_are_finite(input.file_name.c_str())) {
    keep_empty_model();
    return false;
  }
  building = "the model arrays";
  const MeshOutcome meshed = mesh_all_parts().outcome;
  if (meshed == MeshOutcome::kPartRefused) return false;
  if (meshed == MeshOutcome::kOutOfMemory || !every_part_meshed(input.file_name.c_str())) {
    keep_empty_model();
    return false;
  }
  fn = 3 * point_num;
  std::printf("\n");
  std::printf("element_num=%d,point_num=%d,fn=%d\n", element_num, point_num, fn);
  // A model without nodes keeps one node at the origin, so the view and the bounding box
  // always have a node to work with.
  if (point_num == 0) {
    point_num = 1;
    fn = 3;
    node_xyz.assign(3, 0.0);
  }
  if (part_num > 0) {
    part_num_o = part_num;
    part_o.assign(part.begin(), part.begin() + part_num);
    std::printf("PART_O\n");
  }
  building = "the node directions and force points";
  fem_node_n_dir();
  std::printf("Normal direction\n");
  force_point();
  std::printf("force_point\n");
  const int asked = mode_num;
  limit_mode_num(input);
  building = "the result arrays of mode_num=" + std::to_string(mode_num) +
             (mode_num != asked ? " (lowered from " + std::to_string(asked) + ")" : "") + " (" +
             std::to_string(static_cast<long long>(fn) * mode_num) + " values)";
  reset_results();
  set_bounding_box();
  return true;
}

}  // namespace

namespace {

bool load_model_input(ModelInput& input, bool text_given) {
  assert_store_owner();
  std::string building = "the model records";
  records_dropped = loads_dropped = 0;
  try {
    return read_and_build_model(input, building, text_given);
  } catch (const std::bad_alloc&) {
    report_error("ERROR: %s: not enough memory for %s; the model is not loaded\n",
                 input.file_name.c_str(), building.c_str());
    keep_empty_model();
    return false;
  }
}

}  // namespace

bool load_model() {
  ModelInput input;
  input.file_name = model_file_name;
  return load_model_input(input, false);
}

bool load_model_from_text(const std::string& text) {
  ModelInput input;
  input.file_name = model_file_name;
  input.cursor.text = text;
  return load_model_input(input, true);
}

}  // namespace quarzel
