// Runs a piece of a test in a child process whose files cannot grow past a size: the limit
// stands in for a full disk, and the test process itself keeps writing freely.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace quarzel_test {

// True when body, run in a child under the limit (SIGXFSZ ignored, so a write fails with EFBIG),
// returned true.
inline bool with_file_size_limit(rlim_t bytes, const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quarzel_test
