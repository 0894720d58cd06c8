#include "app/console_tee.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quarzel {

namespace {

void write_all(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= n;
  }
}

// A line is kept up to this length; the console still gets all of it.
constexpr std::size_t max_line = 4096;

}  // namespace

void ConsoleTee::take(char c) {
  if (c != '\n' && c != '\r') {
    if (line_.size() < max_line) line_ += c;
    return;
  }
  if (line_.empty()) return;
  if (is_problem_line(line_, previous_)) seen_.problems.push_back(line_);
  seen_.last = line_;
  previous_.swap(line_);
  line_.clear();
}

bool ConsoleTee::begin() {
  end();
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return false;
  saved_out_ = dup(STDOUT_FILENO);
  if (saved_out_ < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
    close(fds[0]);
    close(fds[1]);
    if (saved_out_ >= 0) close(saved_out_);
    saved_out_ = -1;
    return false;
  }
  close(fds[1]);
  pipe_read_ = fds[0];
  line_.clear();
  previous_.clear();
  seen_ = ConsoleLines{};
  reader_ = std::thread([this] {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(pipe_read_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      write_all(saved_out_, buf, n);
      for (ssize_t k = 0; k < n; k++) take(buf[k]);
    }
  });
  return true;
}

ConsoleLines ConsoleTee::end() {
  if (saved_out_ < 0) return {};
  std::fflush(stdout);
  // Putting the saved descriptor back closes the pipe's last write end: the reader sees its
  // end once it has passed everything on.
  dup2(saved_out_, STDOUT_FILENO);
  reader_.join();
  close(pipe_read_);
  close(saved_out_);
  pipe_read_ = saved_out_ = -1;
  take('\n');
  return std::move(seen_);
}

bool is_problem_line(const std::string& l, const std::string& previous) {
  // A model without its analysis-information file is a complete model.
  if (l == "FILE OPEN ERROR" && previous.rfind("analysis_info_file_name:", 0) == 0) return false;
  const std::size_t text = l.find_first_not_of(' ');
  const bool capitalised = text != std::string::npos &&
                           (l.compare(text, 5, "Error") == 0 || l.compare(text, 7, "Warning") == 0);
  return capitalised || l.find("WARNING") != std::string::npos ||
         l.find("ERROR") != std::string::npos;
}

}  // namespace quarzel
