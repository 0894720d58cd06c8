/*
 * Finds temporary files whose writer is gone and deletes them. A file name is turned into a
 * process id, 0 or -1, the system is asked whether that process is alive, and the folder scan acts
 * on the answer. Only the name, the process and the file type decide; contents and age are not
 * looked at.
 */
#include "model/stale_temporaries.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quarzel {

namespace {

bool all_digits(const std::string& text, std::size_t from, std::size_t to) {
  // An empty range is refused, so a name with nothing where a number belongs does not match.
  if (from >= to) return false;
  for (std::size_t i = from; i < to; i++)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

long number_at(const std::string& text, std::size_t from) {
  return std::strtol(text.c_str() + from, nullptr, 10);
}

// NAME.partPID: the digits after the last ".part", to the end.
long safe_write_writer(const std::string& name) {
  const std::size_t at = name.rfind(".part");
  if (at == std::string::npos || at == 0 || !all_digits(name, at + 5, name.size())) return -1;
  return number_at(name, at + 5);
}

// ooc.r<rank>.p<pid>.f<id>.<the factor's own suffix>
long out_of_core_writer(const std::string& name) {
  if (name.rfind("ooc.r", 0) != 0) return -1;
  // A failed search passes npos on to end, so one test covers all three. For ooc.r0.p412.f3.x, p
  // is 6, f is 11, end is 14 and the result is 412.
  const std::size_t p = name.find(".p", 5);
  const std::size_t f = p == std::string::npos ? p : name.find(".f", p + 2);
  const std::size_t end = f == std::string::npos ? f : name.find('.', f + 2);
  if (end == std::string::npos || !all_digits(name, 5, p) || !all_digits(name, p + 2, f) ||
      !all_digits(name, f + 2, end))
    return -1;
  return number_at(name, p + 2);
}

// Ltemp_<b>.txt.new or Wtemp_<b>.txt.new
bool factor_block_temporary(const std::string& name) {
  const std::string tail = ".txt.new";
  // The shortest match, Ltemp_7.txt.new, has 15 characters; this check also keeps the subtraction
  // below from wrapping around.
  if (name.size() < 6 + tail.size() + 1) return false;
  if (name.rfind("Ltemp_", 0) != 0 && name.rfind("Wtemp_", 0) != 0) return false;
  const std::size_t end = name.size() - tail.size();
  return name.compare(end, tail.size(), tail) == 0 && all_digits(name, 6, end);
}

}  // namespace

long temporary_writer(const std::string& name) {
  if (factor_block_temporary(name)) return 0;
  const long safe = safe_write_writer(name);
  return safe > 0 ? safe : out_of_core_writer(name);
}

bool process_runs(long pid) {
  // Signal 0 delivers nothing and only tests for the process; EPERM means it exists under another
  // user. Zero and negative ids are excluded first because kill takes them as groups of processes.
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

int remove_stale_temporaries(const char* folder) {
  int removed = 0;
  std::error_code ec;
  // A folder that cannot be opened gives an empty loop and a return of 0.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const long writer = temporary_writer(entry.path().filename().string());
    const bool stale = writer == 0 || (writer > 0 && !process_runs(writer));
    if (!stale || !entry.is_regular_file(ec)) continue;
    if (!std::filesystem::remove(entry.path(), ec)) continue;
    std::printf("Removed %s, left by a run that did not finish\n", entry.path().c_str());
    removed++;
  }
  return removed;
}

}  // namespace quarzel
