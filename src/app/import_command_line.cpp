// The --import line: FILE first, then its options in any order, each at most once.
#include <cmath>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "model/token_cursor.h"

namespace quarzel {

namespace {

CommandLine import_error(const std::string& error) {
  CommandLine line;
  line.mode = RunMode::usage_error;
  line.error = error;
  return line;
}

// The finite test turns away infinities and NaN; zero passes only with zero_allowed, as for
// --min-size, where 0 means no limit.
bool positive_number(const std::string& text, double& value, bool zero_allowed) {
  return parse_double(text, value) && std::isfinite(value) &&
         (value > 0.0 || (zero_allowed && value == 0.0));
}

}  // namespace

CommandLine parse_import_line(int argc, const char* const* argv) {
  // The file has to come first: a word that starts with "-" is refused as an option, except a lone
  // "-".
  if (argc < 3 || argv[2][0] == '\0' || (argv[2][0] == '-' && argv[2][1] != '\0'))
    return import_error("--import needs a file");
  CommandLine line;
  line.mode = RunMode::import_mesh;
  ImportOptions& o = line.import;
  o.file = argv[2];
  bool seen_size = false, seen_min = false, seen_order = false, seen_unit = false;
  bool seen_output = false, seen_hex = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hex") {
      if (seen_hex) return import_error("--hex given twice");
      seen_hex = o.hexahedra = true;
      continue;
    }
    // One pointer serves two tests: null means an unknown option, a set flag a repeated one.
    bool* seen = arg == "--size"       ? &seen_size
                 : arg == "--min-size" ? &seen_min
                 : arg == "--order"    ? &seen_order
                 : arg == "--unit"     ? &seen_unit
                 : arg == "-o"         ? &seen_output
                                       : nullptr;
    if (!seen) return import_error("unknown option " + arg + " of --import");
    if (*seen) return import_error(arg + " given twice");
    *seen = true;
    if (i + 1 >= argc || argv[i + 1][0] == '\0') return import_error(arg + " needs a value");
    // Moves i past the value so that the loop does not read it as an option: with "--size" at 3,
    // the value is at 4 and the loop goes on at 5.
    const std::string value = argv[++i];
    if (arg == "--size" && !positive_number(value, o.size, false))
      return import_error("--size " + value + " is not a number above 0");
    if (arg == "--min-size" && !positive_number(value, o.min_size, true))
      return import_error("--min-size " + value + " is not a number of 0 or more");
    if (arg == "--order") {
      if (value != "1" && value != "2") return import_error("--order takes 1 or 2, not " + value);
      o.order = value[0] - '0';
    }
    if (arg == "--unit") o.unit = value;
    if (arg == "-o") o.output = value;
  }
  // Checked after the loop because the options come in any order. An order left out is still 0, so
  // --hex alone passes, as does --hex with --order 1.
  if (o.hexahedra && o.order == 2)
    return import_error("--hex makes 8-node hexahedra: no --order 2");
  // Compared only when --size was given; 0 stands for the default, which import_model works out
  // from the file.
  if (o.size > 0.0 && o.min_size > o.size) return import_error("--min-size is above --size");
  return line;
}

}  // namespace quarzel
