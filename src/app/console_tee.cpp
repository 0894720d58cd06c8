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

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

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
  text_.clear();
  reader_ = std::thread([this] {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(pipe_read_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      write_all(saved_out_, buf, n);
      text_.append(buf, static_cast<size_t>(n));
    }
  });
  return true;
}

std::vector<std::string> ConsoleTee::end() {
  if (saved_out_ < 0) return {};
  std::fflush(stdout);
  // Putting the saved descriptor back closes the pipe's last write end: the reader sees its
  // end once it has passed everything on.
  dup2(saved_out_, STDOUT_FILENO);
  reader_.join();
  close(pipe_read_);
  close(saved_out_);
  pipe_read_ = saved_out_ = -1;
  return split_lines(text_);
}

std::vector<std::string> problem_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < lines.size(); i++) {
    const std::string& l = lines[i];
    // A model without its analysis-information file is a complete model.
    const bool no_ana_file = l == "FILE OPEN ERROR" && i > 0 &&
                             lines[i - 1].rfind("analysis_info_file_name:", 0) == 0;
    if (no_ana_file) continue;
    const std::size_t text = l.find_first_not_of(' ');
    const bool capitalised = text != std::string::npos && (l.compare(text, 5, "Error") == 0 ||
                                                           l.compare(text, 7, "Warning") == 0);
    if (capitalised || l.find("WARNING") != std::string::npos ||
        l.find("ERROR") != std::string::npos)
      problems.push_back(l);
  }
  return problems;
}

}  // namespace quarzel
