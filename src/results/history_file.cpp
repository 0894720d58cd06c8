/*
 * Turns a history table into CSV and back, and derives the file's path from the model's name.
 * Writing puts out one heading line and then a line per row through the safe file writer. Reading
 * takes the entire text into memory, splits it by lines and commas, and builds a separate table
 * that replaces the caller's only once every line has passed.
 */
#include "results/history_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "model/report.h"
#include "model/safe_file.h"

namespace quarzel {

namespace {

// "runs/beam.v2.ana" gives "beam.v2", as only the last extension goes. A name whose only dot comes
// first, such as ".ana", is kept whole, and a path ending in a slash gives "model".
std::string model_stem(const char* model_path) {
  std::string name = model_path;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? "model" : name;
}

// "name [unit]" split into its two parts; false when the brackets are missing.
bool split_heading(const std::string& cell, std::string& name, std::string& unit) {
  // The last " [" is taken, so a name may itself hold brackets: "a [b] [s]" splits into "a [b]"
  // and "s".
  const std::size_t open = cell.rfind(" [");
  if (open == std::string::npos || cell.empty() || cell.back() != ']') return false;
  name = cell.substr(0, open);
  // The 3 stands for the blank and both brackets: "time [s]" has 8 characters and open = 4, which
  // leaves 1 for the unit.
  unit = cell.substr(open + 2, cell.size() - open - 3);
  return !name.empty();
}

bool parse_number(const std::string& cell, double& value) {
  // Without this test an empty cell would pass as 0, because strtod stops at once on the
  // terminating null.
  if (cell.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an earlier ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  value = std::strtod(cell.c_str(), &end);
  return *end == '\0' && errno != ERANGE;
}

}  // namespace

std::string history_file_path(const char* model_path) {
  return "log/history_" + model_stem(model_path) + ".csv";
}

bool write_history_file(const std::string& path, const HistoryTable& table, FileGroup* group) {
  return write_file_safely(
      path,
      [&table](std::FILE* out) {
        for (int c = 0; c < table.column_count(); c++)
          std::fprintf(out, "%s%s", c > 0 ? "," : "", table.heading(c).c_str());
        std::fprintf(out, "\n");
        for (std::size_t r = 0; r < table.row_count(); r++) {
          for (int c = 0; c < table.column_count(); c++)
            std::fprintf(out, "%s%.12g", c > 0 ? "," : "", table.at(r, c));
          std::fprintf(out, "\n");
        }
      },
      group);
}

bool read_history_file(const std::string& path, HistoryTable& table) {
  std::string text;
  const ReadStatus status = read_regular_file(path.c_str(), kMaxTextFileBytes, text);
  if (status == ReadStatus::kCannotOpen)
    report_error("ERROR: %s: the history file cannot be opened\n", path.c_str());
  if (status != ReadStatus::kOk) return false;
  std::istringstream lines(text);
  std::string line;
  HistoryTable read;
  int line_number = 0;
  while (std::getline(lines, line)) {
    line_number++;
    std::istringstream cells(line);
    std::string cell;
    std::vector<double> row;
    while (std::getline(cells, cell, ',')) {
      std::string name, unit;
      double value = 0.0;
      if (line_number == 1 && split_heading(cell, name, unit)) {
        read.add_column(name, unit);
      } else if (line_number > 1 && parse_number(cell, value)) {
        row.push_back(value);
      } else {
        report_error("ERROR: %s: line %d: \"%s\" is not a %s\n", path.c_str(), line_number,
                     cell.c_str(), line_number == 1 ? "column name [unit]" : "number");
        return false;
      }
    }
    // A blank line after the header is refused here too, having 0 values. The check must come
    // before add_row, which gets a bare pointer without a length.
    if (line_number > 1 && static_cast<int>(row.size()) != read.column_count()) {
      report_error("ERROR: %s: line %d has %zu values for %d columns\n", path.c_str(), line_number,
                   row.size(), read.column_count());
      return false;
    }
    if (line_number > 1) read.add_row(row.data());
  }
  if (read.column_count() == 0) {
    report_error("ERROR: %s: the history file has no header row\n", path.c_str());
    return false;
  }
  // The only write to the caller's table; every failure above returns before it.
  table = read;
  return true;
}

}  // namespace quarzel
