// Runs the built program as a user's shell would, for the batch tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quarzel_test {

struct ProgramRun {
  int status;
  std::string out;
};

// Runs a shell command; out collects its standard output.
inline ProgramRun run_command(const std::string& command) {
  ProgramRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Runs the built program in the current directory with no display at all, so that a batch run
// that reached for the window toolkit would fail. out collects standard output and, unless
// stderr_to names a file, standard error. A non-empty shell_prefix runs first (for example a
// ulimit), in the shell that starts it.
inline ProgramRun run_quarzel(const std::vector<std::string>& args,
                              const std::string& shell_prefix = "",
                              const std::string& stderr_to = "&1") {
  std::string command =
      shell_prefix + "exec env -u DISPLAY -u WAYLAND_DISPLAY '" QUARZEL_BINARY_DIR "/quarzel'";
  for (const std::string& a : args) command += " '" + a + "'";
  return run_command(command + " 2>" + stderr_to);
}

// Runs the built program on `ranks` ranks that mpirun starts (as root when the tests run as
// root, and more ranks than the machine has cores), each on one thread. A run that has not
// ended after five minutes is stopped (status 124), so that ranks left waiting fail the test.
inline ProgramRun run_quarzel_on_ranks(int ranks, const std::vector<std::string>& args,
                                       const std::string& stderr_to = "&1") {
  std::string command =
      "exec env -u DISPLAY -u WAYLAND_DISPLAY OMP_NUM_THREADS=1 OMPI_ALLOW_RUN_AS_ROOT=1 "
      "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 300 mpirun --oversubscribe --bind-to none -np " +
      std::to_string(ranks) + " '" QUARZEL_BINARY_DIR "/quarzel'";
  for (const std::string& a : args) command += " '" + a + "'";
  return run_command(command + " 2>" + stderr_to);
}

}  // namespace quarzel_test
