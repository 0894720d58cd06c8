// How the window's log marks a console line: a problem's severity, or information.
#pragma once

#include <string>

namespace quarzel {

enum class Severity { info, warning, error };

// From the line's words: an error when it holds "ERROR" or begins with "Error" (after blanks),
// a warning when it holds "WARNING" or begins with "Warning"; the notice that a model has no
// analysis-information file (the "FILE OPEN ERROR" after "analysis_info_file_name:...") is
// information, since such a model is whole.
Severity line_severity(const std::string& line, const std::string& previous);

}  // namespace quarzel
