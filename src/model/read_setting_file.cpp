#include "model/read_setting_file.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/expression.h"
#include "model/report.h"
#include "model/safe_file.h"
#include "model/settings.h"
#include "model/thread_policy.h"
#include "model/token_cursor.h"

namespace quarzel {

namespace {

constexpr const char* kSettingFile = "setting/setting.txt";
// A settings file is a dozen short lines.
constexpr std::size_t kMaxSettingFileBytes = std::size_t{1} << 20;

// One entry of the file: a label and its value, and the line of the label. line is 0 for an
// entry the file does not give.
struct SettingLine {
  int line = 0;
  std::string label, value;
};

// A whitespace-separated token and the line it starts on.
struct Token {
  std::string text;
  int line = 0;
};

std::vector<Token> tokens_of(const std::string& text) {
  std::vector<Token> tokens;
  int line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    tokens.push_back({text.substr(i, end - i), line});
    i = end;
  }
  return tokens;
}

void warn(const SettingLine& in, const char* key, const char* problem) {
  report_warning("  WARNING: %s: line %d: %s %s; the start-up value is kept\n", kSettingFile,
                 in.line, key, problem);
}

// A number setting takes only a whole finite number: a bad value leaves the start-up value.
// True when the value was stored.
bool read_number(const SettingLine& in, const char* key, double* value) {
  double parsed = 0.0;
  if (in.line == 0) return false;
  if (in.value.empty()) {
    warn(in, key, "has no value");
  } else if (!parse_double(in.value, parsed) || !std::isfinite(parsed)) {
    warn(in, key, ("value \"" + in.value + "\" is not a finite number").c_str());
  } else {
    *value = parsed;
    return true;
  }
  return false;
}

bool read_number(const SettingLine& in, const char* key, int* value) {
  int parsed = 0;
  if (in.line == 0) return false;
  if (in.value.empty()) {
    warn(in, key, "has no value");
  } else if (!parse_int(in.value, parsed)) {
    warn(in, key, ("value \"" + in.value + "\" is not an integer").c_str());
  } else {
    *value = parsed;
    return true;
  }
  return false;
}

// A number that must also lie in [low, high]: one outside is a warning naming the range
// (`range`), and the start-up value stays.
template <typename T>
void read_in_range(const SettingLine& in, const char* key, T* value, T low, T high,
                   const std::string& range) {
  T parsed = *value;
  if (!read_number(in, key, &parsed)) return;
  if (parsed >= low && parsed <= high)
    *value = parsed;
  else
    warn(in, key, ("value \"" + in.value + "\" is not " + range).c_str());
}

// The factor is cut into blocks unless it fits MEMORY_SIZE / DIV_MEMORY_SIZE: a memory of 0 or
// less, or a division count below 1 or above the memory in MB, is a mistake in the file.
void read_memory_size(const SettingLine& in) {
  read_in_range(in, "MEMORY_SIZE", &MEMORY_SIZE, std::numeric_limits<double>::min(),
                std::numeric_limits<double>::max(), "positive");
  std::printf("  MEMORY_SIZE=%10.0f[MB]\n", MEMORY_SIZE);
}

void read_div_memory_size(const SettingLine& in) {
  const int most =
      MEMORY_SIZE >= 1.0 && MEMORY_SIZE < INT_MAX ? static_cast<int>(MEMORY_SIZE) : INT_MAX;
  read_in_range(in, "DIV_MEMORY_SIZE", &DIV_MEMORY_SIZE, 1, most,
                "an integer from 1 to " + std::to_string(most) +
                    " (each division of MEMORY_SIZE at least 1 MB)");
  std::printf("  DIV_MEMORY_SIZE:%d\n", DIV_MEMORY_SIZE);
}

// The orderings the analyses know; the start-up empty word keeps the mesh's numbering.
void read_ordering_type(const SettingLine& in) {
  static const char* const kOrderings[] = {"LX", "LY", "LZ", "LALL", "LMAX", "RCM"};
  if (in.line != 0 && in.value.empty()) warn(in, "ORDERING_TYPE", "has no value");
  bool known = false;
  for (const char* name : kOrderings) known = known || in.value == name;
  if (in.value.size() >= sizeof ORDERING_TYPE)
    report_warning("  WARNING: ORDERING_TYPE \"%s\" is longer than %zu characters; ignored\n",
                   in.value.c_str(), sizeof ORDERING_TYPE - 1);
  else if (known)
    std::strcpy(ORDERING_TYPE, in.value.c_str());
  else if (!in.value.empty())
    warn(in, "ORDERING_TYPE",
         ("\"" + in.value + "\" is not LX, LY, LZ, LALL, LMAX or RCM").c_str());
  std::printf("  ORDERING_TYPE:%s\n", ORDERING_TYPE);
}

void read_nl_static(const SettingLine& in) {
  if (in.line != 0 && in.value.empty()) warn(in, "NL_STATIC", "has no value");
  if (in.value == "stop") NL_STATIC = 0;
  if (in.value == "go_on") NL_STATIC = 1;
  std::printf("  NL_STATIC:%s[%d]\n", in.value.c_str(), NL_STATIC);
}

// Truncation toward zero that stays defined for NaN and values outside the int range.
int truncate_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// "MAX" takes the cores the process may run on (its CPU affinity); an expression is capped at
// them and raised to at least 1, since the parallel loops divide their work by N_THREADS.
// Without a value the start-up 0 is raised to 1 likewise.
void read_n_threads(const SettingLine& in) {
  const int available = affinity_cores();
  if (in.value == "MAX") {
    std::printf("  N_THREADS:%s\n", in.value.c_str());
    N_THREADS = available;
  } else {
    if (in.line != 0 && in.value.empty()) warn(in, "N_THREADS", "has no value");
    if (!in.value.empty()) N_THREADS = truncate_to_int(evaluate(in.value.c_str()));
    std::printf("  N_THREADS:%d\n", N_THREADS);
    if (available < N_THREADS) N_THREADS = available;
    if (N_THREADS < 1) N_THREADS = 1;
  }
  std::printf("  N_THREADS:%d\n", N_THREADS);
}

enum Entry {
  kMemorySize,
  kFreeHdSize,
  kViewFovy,
  kViewZNear,
  kViewZFar,
  kOrderingType,
  kEigenShift,
  kDivMemorySize,
  kNlStatic,
  kNlConv,
  kThreads,
  kSolver,
  kNlHexa8,
  kMeshElementLimit,
  kEntryCount
};

constexpr const char* kKeys[kEntryCount] = {
    "MEMORY_SIZE",   "FREE_HD_SIZE",  "VIEW_FOVY",       "VIEW_C_zNear",      "VIEW_C_zFar",
    "ORDERING_TYPE", "C_EIGEN_SHIFT", "DIV_MEMORY_SIZE", "NL_STATIC",         "NL_CONV",
    "N_THREADS",     "SOLVER",        "NL_HEXA8",        "MESH_ELEMENT_LIMIT"};

int entry_of_key(const std::string& label) {
  for (int e = 0; e < kEntryCount; ++e)
    if (label == kKeys[e]) return e;
  return -1;
}

// The file is a stream of tokens in which line breaks mean nothing: a label and its value. A
// label that is a key names its entry; any other label takes the entry of its place, as in a
// file with labels of its own. A key never serves as a value, so an entry without its value
// leaves the entries after it in their places.
void split_entries(const std::string& text, SettingLine (&entries)[kEntryCount]) {
  const std::vector<Token> tokens = tokens_of(text);
  int place = 0;
  for (std::size_t i = 0; i < tokens.size();) {
    SettingLine entry;
    entry.line = tokens[i].line;
    entry.label = tokens[i].text;
    ++i;
    if (i < tokens.size() && entry_of_key(tokens[i].text) < 0) entry.value = tokens[i++].text;
    const int keyed = entry_of_key(entry.label);
    const int e = keyed >= 0 ? keyed : place;
    ++place;
    if (e >= kEntryCount) {
      report_warning("  WARNING: %s: line %d: \"%s\" is no setting; it is ignored\n", kSettingFile,
                     entry.line, entry.label.c_str());
      continue;
    }
    if (entries[e].line != 0)
      report_warning(
          "  WARNING: %s: line %d: %s is given again (first on line %d); this line is used\n",
          kSettingFile, entry.line, kKeys[e], entries[e].line);
    entries[e] = entry;
  }
  // SOLVER, NL_HEXA8 and MESH_ELEMENT_LIMIT are optional: a file without them keeps the skyline
  // solver, the incompatible-mode hexahedra and the meshing limit of 2000000 elements.
  for (int e = 0; e < kSolver; ++e)
    if (entries[e].line == 0)
      report_warning("  WARNING: %s has no line for %s; the start-up value is kept\n", kSettingFile,
                     kKeys[e]);
}

void read_solver(const SettingLine& in) {
  if (in.line == 0) return;
  if (in.value.empty())
    warn(in, "SOLVER", "has no value");
  else if (in.value == "SKYLINE" || in.value == "SPARSE" || in.value == "MUMPS" ||
           in.value == "AUTO")
    std::strcpy(SOLVER, in.value.c_str());
  else
    report_warning(
        "  WARNING: %s: line %d: SOLVER \"%s\" is not SKYLINE, SPARSE, MUMPS or AUTO; ignored\n",
        kSettingFile, in.line, in.value.c_str());
  std::printf("  SOLVER:%s\n", SOLVER);
}

// The most volume elements a CAD part may be meshed into: a positive integer.
void read_mesh_element_limit(const SettingLine& in) {
  if (in.line == 0) return;
  int parsed = 0;
  if (!parse_int(in.value, parsed) || parsed < 1)
    warn(in, "MESH_ELEMENT_LIMIT",
         ("value \"" + in.value + "\" is not a positive integer").c_str());
  else
    MESH_ELEMENT_LIMIT = parsed;
  std::printf("  MESH_ELEMENT_LIMIT:%lld\n", MESH_ELEMENT_LIMIT);
}

void read_nl_hexa8(const SettingLine& in) {
  if (in.line == 0) return;
  if (in.value == "INCOMPATIBLE")
    NL_HEXA8 = 1;
  else if (in.value == "TRILINEAR")
    NL_HEXA8 = 0;
  else
    report_warning(
        "  WARNING: %s: line %d: NL_HEXA8 \"%s\" is not INCOMPATIBLE or TRILINEAR; ignored\n",
        kSettingFile, in.line, in.value.c_str());
  std::printf("  NL_HEXA8:%s\n", NL_HEXA8 == 1 ? "INCOMPATIBLE" : "TRILINEAR");
}

void read_entries(const SettingLine (&in)[kEntryCount]) {
  read_memory_size(in[kMemorySize]);
  read_number(in[kFreeHdSize], "FREE_HD_SIZE", &FREE_HD_SIZE);
  std::printf("  FREE_HD_SIZE=%10.0f[MB]\n", FREE_HD_SIZE);
  read_number(in[kViewFovy], "VIEW_FOVY", &VIEW_FOVY);
  std::printf("  VIEW_FOVY:%.1e\n", VIEW_FOVY);
  read_number(in[kViewZNear], "VIEW_C_zNear", &VIEW_C_zNear);
  std::printf("  VIEW_C_zNear:%.3e\n", VIEW_C_zNear);
  read_number(in[kViewZFar], "VIEW_C_zFar", &VIEW_C_zFar);
  std::printf("  VIEW_C_zFar:%.3e\n", VIEW_C_zFar);
  read_ordering_type(in[kOrderingType]);
  read_number(in[kEigenShift], "C_EIGEN_SHIFT", &C_EIGEN_SHIFT);
  std::printf("  C_EIGEN_SHIFT:%.3e\n", C_EIGEN_SHIFT);
  read_div_memory_size(in[kDivMemorySize]);
  read_nl_static(in[kNlStatic]);
  read_number(in[kNlConv], "NL_CONV", &NL_CONV);
  std::printf("  NL_CONV:%.3e\n", NL_CONV);
  read_n_threads(in[kThreads]);
  read_solver(in[kSolver]);
  read_nl_hexa8(in[kNlHexa8]);
  read_mesh_element_limit(in[kMeshElementLimit]);
}

}  // namespace

bool read_setting_file() {
  std::string text;
  if (read_regular_file(kSettingFile, kMaxSettingFileBytes, text) != ReadStatus::kOk) {
    report_error("SETTING FILE OPEN ERROR\n");
    return false;
  }
  std::printf("SETTING FILE OPEN !!\n");
  SettingLine entries[kEntryCount];
  split_entries(text, entries);
  read_entries(entries);
  return true;
}

}  // namespace quarzel
