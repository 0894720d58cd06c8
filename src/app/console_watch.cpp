#include "app/console_watch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace quarzel {

namespace {

constexpr size_t kMaxLine = 4096;

struct Watch {
  std::FILE* original = nullptr;
  std::FILE* stream = nullptr;
  int fd = 1;
  std::string line;
  bool after_return = false;  // the last byte was a "\r"
  ConsoleLineWatcher watcher;
} g_watch;

// The stream's writers already take turns under stdio's own lock, which thread checkers cannot
// see; the line is read under this one as well.
std::mutex g_line_mutex;

void end_line(bool returned) {
  if (!g_watch.line.empty()) g_watch.watcher(g_watch.line, returned);
  g_watch.line.clear();
}

// "\r\n" ends a line like "\n"; a "\r" followed by anything else returns to the start of the
// line, which the next text overwrites.
void take_byte(char c) {
  if (g_watch.after_return) {
    g_watch.after_return = false;
    if (c == '\n') {
      end_line(false);
      return;
    }
    end_line(true);
  }
  if (c == '\r') {
    g_watch.after_return = true;
  } else if (c == '\n') {
    end_line(false);
  } else if (g_watch.line.size() < kMaxLine) {
    g_watch.line += c;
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
  std::lock_guard<std::mutex> hold(g_line_mutex);
  for (size_t k = 0; k < size; k++) take_byte(buffer[k]);
  return static_cast<ssize_t>(size);
}

}  // namespace

bool start_console_watch(int fd, ConsoleLineWatcher watcher) {
  if (g_watch.stream) return false;
  cookie_io_functions_t io{};
  io.write = write_through;
  std::FILE* stream = fopencookie(nullptr, "w", io);
  if (!stream) return false;
  std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  std::fflush(stdout);
  g_watch = Watch{stdout, stream, fd, std::string(), false, std::move(watcher)};
  stdout = stream;
  return true;
}

void stop_console_watch() {
  if (!g_watch.stream) return;
  std::fflush(stdout);
  stdout = g_watch.original;
  std::fclose(g_watch.stream);
  std::lock_guard<std::mutex> hold(g_line_mutex);
  end_line(g_watch.after_return);
  g_watch = Watch{};
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find_first_of("\r\n", from);
    if (to == std::string::npos) to = text.size();
    if (to > from) lines.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return lines;
}

}  // namespace quarzel
