/*
 * Keeps the analyses as rows of one table, which the help text lists and the batch parser searches
 * by name. A row without a batch name cannot be reached through find_analysis.
 */
#include "app/analysis_table.h"

#include "app/analysis_commands.h"

namespace quarzel {

// Built on the first call and unchanged after it, so the address of a row stays valid while the
// program runs; CommandLine keeps such a pointer.
const std::vector<AnalysisCommand>& analysis_commands() {
  static const std::vector<AnalysisCommand> table = {
      {"static", "linear static analysis", "&Static", "Static", exec_static, false},
      {"eigen-subspace", "eigen analysis by subspace iteration", "&Eigen(Subspace)",
       "Eigen(Subspace)", exec_eigen_subspace, false},
      {"eigen-lanczos", "eigen analysis by the Lanczos method", "Eigen(&Lanczos)", "Eigen(Lanczos)",
       exec_eigen_lanczos, false},
      {"explicit", "explicit dynamics to the end time", "E&xplicit", "Explicit", exec_explicit,
       false},
      {nullptr, "", "Explicit(&Real Time)", "Explicit(Real Time)",
       [](const AnalysisProgress*) { return exec_explicit_step(); }, true},
      {"nonlinear", "geometrically nonlinear static analysis", "&Nonlinear Static",
       "Nonlinear Static", exec_nonlinear_static, false},
      {"check", "load the model and report its counts only", nullptr, "Check",
       [](const AnalysisProgress*) { return report_model(); }, false},
  };
  return table;
}

// Only the whole name matches: "eigen" finds nothing. The null test must precede the comparison.
const AnalysisCommand* find_analysis(const std::string& batch_name) {
  for (const AnalysisCommand& a : analysis_commands())
    if (a.batch_name && batch_name == a.batch_name) return &a;
  return nullptr;
}

}  // namespace quarzel
