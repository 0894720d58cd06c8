/*
 * Turns the arguments into a CommandLine and prints the help and usage texts. Help and version are
 * looked for first, then the first argument selects batch or import, and anything else is read as
 * a window start. Parsing reports a mistake by returning a usage_error line with its text, so the
 * caller decides what to print and which status to return.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/analysis_commands.h"
#include "model/model_store.h"
#include "model/startup_defaults.h"

namespace quarzel {

namespace {

// A lone "-" is not an option, and neither is an empty argument, which goes on to model_path_error
// for its own message.
bool is_option(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// Starts at 1 to skip the program name. It looks at option values too, so "--snapshot --help" asks
// for help.
bool has_argument(int argc, const char* const* argv, std::initializer_list<const char*> names) {
  for (int i = 1; i < argc; ++i)
    for (const char* name : names)
      if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

CommandLine mode_only(RunMode mode) {
  CommandLine line;
  line.mode = mode;
  return line;
}

// Starts from a fresh CommandLine, so nothing parsed before the mistake is carried along.
CommandLine usage_error(const std::string& error) {
  CommandLine line;
  line.mode = RunMode::usage_error;
  line.error = error;
  return line;
}

// The model path must fit the store's model_file_name with its terminating NUL.
std::string model_path_error(const std::string& path) {
  // An empty path must be refused here, since an empty CommandLine::model already means that none
  // was given.
  if (path.empty()) return "the model path is empty";
  if (path.size() >= sizeof model_file_name)
    return "the model path is longer than " + std::to_string(sizeof model_file_name - 1) +
           " characters";
  return "";
}

// The batch options that take a value: the option, where the value goes, what it names.
struct ValueOption {
  const char* name;
  // A pointer to member, so that one loop can fill whichever field the row names; a new option of
  // this kind needs a field and a row, but no new branch.
  std::string CommandLine::*value;
  const char* what;
};
const ValueOption value_options[] = {{"--snapshot", &CommandLine::snapshot, "a file name"},
                                     {"--vtk", &CommandLine::vtk_dir, "a folder"},
                                     {"--summary", &CommandLine::summary, "a file name or -"},
                                     {"--plot", &CommandLine::plot, "a file name"}};

// Reads [MODEL] and, in batch mode, the value options from args[first..].
CommandLine parse_operands(CommandLine line, int first, int argc, const char* const* argv) {
  bool have_model = false;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const ValueOption* option = nullptr;
    // Names match whole: "--vtk=out" is not split at the equals sign and ends as an unknown
    // option.
    for (const ValueOption& o : value_options)
      if (arg == o.name) option = &o;
    if (option) {
      const std::string name = option->name;
      if (line.mode != RunMode::batch) return usage_error(name + " needs --batch");
      // An empty field means "not given yet". This holds because the next test refuses empty
      // values.
      if (!(line.*option->value).empty()) return usage_error(name + " given twice");
      if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0)
        return usage_error(name + " needs " + option->what);
      // The value is taken as it stands, even with a leading dash, which "--summary -" relies on.
      // Advancing i keeps the loop from reading it again as an operand.
      line.*option->value = argv[++i];
    } else if (is_option(arg)) {
      return usage_error("unknown option " + arg);
    } else if (have_model) {
      return usage_error("more than one model file: " + line.model + " and " + arg);
    } else {
      const std::string error = model_path_error(arg);
      if (!error.empty()) return usage_error(error);
      line.model = arg;
      have_model = true;
    }
  }
  return line;
}

// The analysis must directly follow --batch, so operands start at index 3. For "quarzel --batch
// static m.txt --vtk out", argv[2] gives the analysis, argv[3] the model, and argv[4] takes
// argv[5] as its folder.
CommandLine parse_batch(int argc, const char* const* argv) {
  if (argc < 3) return usage_error("--batch needs an analysis");
  CommandLine line;
  line.mode = RunMode::batch;
  line.analysis = find_analysis(argv[2]);
  if (line.analysis == nullptr) return usage_error(std::string("unknown analysis ") + argv[2]);
  return parse_operands(line, 3, argc, argv);
}

void print_usage_lines() {
  std::printf("Usage: quarzel [MODEL]\n");
  std::printf("       quarzel --batch ANALYSIS [MODEL] [--snapshot FILE.png] [--vtk DIR]\n");
  std::printf("               [--summary FILE.json|-] [--plot FILE.png]\n");
  std::printf("       quarzel --import FILE [--size H] [--min-size H] [--order 1|2] [--hex]\n");
  std::printf("               [--unit U] [-o MODEL.txt]\n");
  std::printf("       quarzel --help | --version\n");
}

}  // namespace

// --help, then --version, win wherever they stand.
CommandLine parse_command_line(int argc, const char* const* argv) {
  if (has_argument(argc, argv, {"--help", "-h"})) return mode_only(RunMode::help);
  if (has_argument(argc, argv, {"--version"})) return mode_only(RunMode::version);
  // Only the first argument can select batch or import; in "quarzel m.txt --batch static" the word
  // --batch is an unknown option.
  if (argc >= 2 && std::strcmp(argv[1], "--batch") == 0) return parse_batch(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--import") == 0) return parse_import_line(argc, argv);
  return parse_operands(CommandLine{}, 1, argc, argv);
}

void print_help() {
  print_usage_lines();
  std::printf("\nWithout --batch the window opens, with MODEL as the current model.\n");
  std::printf("--batch runs one ANALYSIS of MODEL (default %s)\n", default_model_path);
  std::printf("without a window; --snapshot then renders the view of the results to a PNG file,\n");
  std::printf("--vtk writes them for ParaView into DIR (DIR/MODEL.pvd), and --summary writes a\n");
  std::printf("JSON summary of the run (counts, peaks, phase times, status) to FILE or stdout.\n");
  std::printf("--plot draws the run's history chart (a wall's force against its travel, the\n");
  std::printf("load factor against the largest displacement, or the energies) to a PNG file.\n");
  std::printf("--import writes MODEL.txt (default: FILE as .txt) holding steel and a part made\n");
  std::printf(
      "from FILE: a Gmsh mesh (.msh), an Abaqus/CalculiX deck (.inp) or a CAD file (.step,\n");
  std::printf(
      ".stp, .igs, .iges, .brep) meshed with element size H (model units) into tetrahedra\n");
  std::printf(
      "of order 1 or 2 (default 2) or hexahedra; U is the file's length unit (m, mm or a\n");
  std::printf("factor; STEP and IGES come in mm). Supports and loads are then to be filled in.\n");
  std::printf("\nANALYSIS:\n");
  // Rows without a batch name are left out, as they cannot be run from here. The name column is 16
  // wide and the longest name, "eigen-subspace", has 14 characters, so a name of 16 or more would
  // run into its help text.
  for (const AnalysisCommand& a : analysis_commands())
    if (a.batch_name) std::printf("  %-16s%s\n", a.batch_name, a.help);
  std::printf("\nsetting/setting.txt is read from the working directory; results go to log/.\n");
  std::printf("Exit status: %d success, %d the model could not be opened or the analysis failed,",
              exit_success, exit_failure);
  std::printf(" %d usage error.\n", exit_usage);
}

void print_usage_error(const std::string& error) {
  std::printf("quarzel: %s\n", error.c_str());
  print_usage_lines();
}

}  // namespace quarzel
