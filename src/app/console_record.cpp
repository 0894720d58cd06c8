/*
 * Times the phases of a batch run and collects its reported problems in one global record. Phases
 * come from mark_console_phase or, while it allows this, from known lines seen on stdout; problems
 * come through the report listener. The calls go start, mark, stop, and if the watch cannot start,
 * the later ones do nothing.
 */
#include "app/console_record.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/console_watch.h"
#include "model/report.h"

namespace quarzel {

namespace {

// The lines with which the drivers open their phases, and the phase each one starts.
const std::pair<const char*, const char*> kPhaseMarks[] = {
    {"element_type=", "numbering"},
    {"Make [K],[M]", "assembly"},
    {"Force Vector", "load_vector"},
    {"Rigid Transformaion", "rigid_condensation"},
    {"Static Analysis Start", "profile"},
    {"LU K_sparse complete", "solution"},
    {"LU K_sparse", "factorisation"},
    {"Strain Analysis Complete", "result_file"},
    {"Strain Analysis", "recovery"},
    {"Eigen Analysis Start", "eigen_solution"},
    {"Sorting Eigen Values", "result_file"},
    {"########## Iteration:", "tangent_assembly"},
    {"NLstatic Analysis Time:", "result_file"},
    {"Set [K],[M]", "assembly"},
    {"time_num =", "explicit_setup"},
    {"########## Time:", "time_steps"},
    {"Explicit Analysis Time:", "result_file"},
};
// Counts lines, not reports; the first 50 are kept and later ones dropped.
constexpr size_t kMaxProblems = 50;  // of each severity

struct Record {
  bool active = false;
  std::chrono::steady_clock::time_point start;
  bool from_console = false;
  int step = 0;
  ConsoleRecord record;
  ReportListener outer;  // the listener from before the record, back at its end
} g_record;

bool starts_with(const std::string& text, const char* head) {
  return text.compare(0, std::strlen(head), head) == 0;
}

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_record.start).count();
}

void take_report(Severity severity, const std::string& text) {
  auto& kept = severity == Severity::error ? g_record.record.errors : g_record.record.warnings;
  for (std::string& l : text_lines(text))
    if (kept.size() < kMaxProblems) kept.push_back(std::move(l));
}

// Runs inside the write to stdout with the watch's line mutex held, so it must not print.
void take_line(const std::string& line, bool) {
  if (!g_record.from_console) return;
  // "########## Iteration: 2, 5/20 ##########": iteration 2 of load step 5.
  int iteration, step;
  if (std::sscanf(line.c_str(), "########## Iteration: %d, %d/", &iteration, &step) == 2)
    g_record.step = step;
  // The first match wins, so a longer mark must stand before its own beginning: "LU K_sparse
  // complete" before "LU K_sparse".
  for (const auto& [mark, phase] : kPhaseMarks) {
    if (!starts_with(line, mark)) continue;
    auto& phases = g_record.record.phases;
    // Repeated lines extend the running phase: many "########## Time:" lines give one
    // "time_steps". A new load step opens a new entry even under the same name. back() is valid
    // because from_console is set only after a phase was pushed.
    if (phases.back().name != phase || phases.back().step != g_record.step)
      phases.push_back({phase, seconds(), g_record.step});
    break;
  }
}

}  // namespace

void start_console_record(int fd) {
  g_record = Record{};
  g_record.start = std::chrono::steady_clock::now();
  g_record.active = start_console_watch(fd, take_line);
  if (g_record.active) g_record.outer = set_report_listener(take_report);
}

void mark_console_phase(const char* phase, bool from_console) {
  if (!g_record.active) return;
  // Pushes out buffered text first, so that its lines still count under the previous phase.
  std::fflush(stdout);
  g_record.step = 0;
  g_record.record.phases.push_back({phase, seconds(), 0});
  g_record.from_console = from_console;
}

ConsoleRecord stop_console_record() {
  if (!g_record.active) return {};
  // Stopping delivers the last unfinished line to take_line, so the record must still be in place.
  stop_console_watch();
  set_report_listener(std::move(g_record.outer));
  g_record.record.end = seconds();
  ConsoleRecord record = std::move(g_record.record);
  g_record = Record{};
  return record;
}

}  // namespace quarzel
