/*
 * Sorts a console line by fixed, case-sensitive words, testing errors before warnings so that a
 * line with both counts as an error; the previous line matters only for one harmless notice.
 */
#include "app/log_severity.h"

namespace quarzel {

Severity line_severity(const std::string& l, const std::string& previous) {
  if (l == "FILE OPEN ERROR" && previous.rfind("analysis_info_file_name:", 0) == 0)
    return Severity::info;
  const std::size_t text = l.find_first_not_of(' ');
  const auto begins = [&](const char* word) {
    return text != std::string::npos &&
           l.compare(text, std::char_traits<char>::length(word), word) == 0;
  };
  if (begins("Error") || l.find("ERROR") != std::string::npos) return Severity::error;
  if (begins("Warning") || l.find("WARNING") != std::string::npos) return Severity::warning;
  return Severity::info;
}

}  // namespace quarzel
