// The analyses of the program in one table, in the order of the window's Analysis menu: each
// with its batch name and help line, its menu entry and the name the window's status gives
// it, and the command both run.
#pragma once

#include <string>
#include <vector>

#include "model/analysis_progress.h"

namespace quarzel {

struct AnalysisCommand {
  const char* batch_name;  // "static"; null: the window's real-time run only
  const char* help;        // the batch help line
  const char* menu_text;   // "&Static"; null: the batch's model check only
  const char* label;       // "Static", as the window's status and failure texts name it
  // The command; the window passes a progress that follows the run and may stop it, the batch
  // run none. The real-time run only sets up: the view steps it afterwards.
  bool (*run)(const AnalysisProgress* progress);
  bool stepped_by_view;
};

const std::vector<AnalysisCommand>& analysis_commands();

// The entry of a batch name, or null.
const AnalysisCommand* find_analysis(const std::string& batch_name);

}  // namespace quarzel
