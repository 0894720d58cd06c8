// Runs the built program as a user would, for the tests of the command line and batch runs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quarzel_test {

struct ProgramRun {
  int status;  // the exit status, -1 when the program ended by a signal
  std::string out;
};

// Runs the built program in the current directory with no display at all, so that a batch run
// that reached for the window toolkit would fail.
// A non-empty shell_prefix runs first (for example a ulimit), in the shell that starts it.
inline ProgramRun run_quarzel(const std::vector<std::string>& args,
                              const std::string& shell_prefix = "") {
  std::string command =
      shell_prefix + "exec env -u DISPLAY -u WAYLAND_DISPLAY '" QUARZEL_BINARY_DIR "/quarzel'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  ProgramRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace quarzel_test
