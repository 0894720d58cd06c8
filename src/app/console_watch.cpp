#include "app/console_watch.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace quarzel {

namespace {

// The lines with which the drivers open their phases, and the phase each one starts.
const std::pair<const char*, const char*> kPhaseMarks[] = {
    {"element_type=", "numbering"},          {"Make [K],[M]", "assembly"},
    {"Force Vector", "load_vector"},         {"Rigid Transformaion", "rigid_condensation"},
    {"Static Analysis Start", "profile"},    {"LU K_sparse complete", "solution"},
    {"LU K_sparse", "factorisation"},        {"Strain Analysis Complete", "result_file"},
    {"Strain Analysis", "recovery"},         {"Eigen Analysis Start", "eigen_solution"},
    {"Sorting Eigen Values", "result_file"},  {"########## Iteration:", "tangent_assembly"},
    {"NLstatic Analysis Time:", "result_file"}, {"Set [K],[M]", "assembly"},
    {"time_num =", "explicit_setup"},         {"########## Time:", "time_steps"},
    {"Explicit Analysis Time:", "result_file"},
};
const char* const kErrorStarts[] = {"Error", "ERROR", "Warning:HD"};
constexpr size_t kMaxErrors = 50;

struct Watch {
  std::FILE* original = nullptr;
  std::FILE* stream = nullptr;
  int fd = 1;
  std::string line;
  std::chrono::steady_clock::time_point start;
  bool from_console = false;
  int step = 0;
  ConsoleRecord record;
} g_watch;

bool starts_with(const std::string& text, const char* head) {
  return text.compare(0, std::strlen(head), head) == 0;
}

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_watch.start).count();
}

void take_line(const std::string& line) {
  for (const char* head : kErrorStarts)
    if (starts_with(line, head) && g_watch.record.errors.size() < kMaxErrors)
      g_watch.record.errors.push_back(line);
  if (!g_watch.from_console) return;
  // "########## Iteration: 2, 5/20 ##########": iteration 2 of load step 5.
  int iteration, step;
  if (std::sscanf(line.c_str(), "########## Iteration: %d, %d/", &iteration, &step) == 2)
    g_watch.step = step;
  for (const auto& [mark, phase] : kPhaseMarks) {
    if (!starts_with(line, mark)) continue;
    auto& phases = g_watch.record.phases;
    if (phases.back().name != phase || phases.back().step != g_watch.step)
      phases.push_back({phase, seconds(), g_watch.step});
    break;
  }
}

// Writes everything to the console's descriptor as the plain stdout would, then reads the lines.
ssize_t write_through(void*, const char* buffer, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(g_watch.fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  for (size_t k = 0; k < size; k++) {
    if (buffer[k] == '\n' || buffer[k] == '\r') {
      if (!g_watch.line.empty()) take_line(g_watch.line);
      g_watch.line.clear();
    } else if (g_watch.line.size() < 4096) {
      g_watch.line += buffer[k];
    }
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

void start_console_watch(int fd) {
  if (g_watch.stream) return;
  cookie_io_functions_t io{};
  io.write = write_through;
  std::FILE* stream = fopencookie(nullptr, "w", io);
  if (!stream) return;
  std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  std::fflush(stdout);
  g_watch = Watch{};
  g_watch.original = stdout;
  g_watch.stream = stream;
  g_watch.fd = fd;
  g_watch.start = std::chrono::steady_clock::now();
  stdout = stream;
}

void mark_console_phase(const char* phase, bool from_console) {
  if (!g_watch.stream) return;
  std::fflush(stdout);
  g_watch.step = 0;
  g_watch.record.phases.push_back({phase, seconds(), 0});
  g_watch.from_console = from_console;
}

ConsoleRecord stop_console_watch() {
  if (!g_watch.stream) return {};
  std::fflush(stdout);
  g_watch.record.end = seconds();
  stdout = g_watch.original;
  std::fclose(g_watch.stream);
  if (!g_watch.line.empty()) take_line(g_watch.line);
  ConsoleRecord record = std::move(g_watch.record);
  g_watch = Watch{};
  return record;
}

}  // namespace quarzel
