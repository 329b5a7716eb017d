// fork + setsid + exec, with both output streams read through pipes.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#ifndef DOCSALV_BIN_DIR
#error DOCSALV_BIN_DIR must be defined
#endif

namespace test_support {

std::string BuiltFile(const std::string& name) { return std::string(DOCSALV_BIN_DIR) + "/" + name; }

ProgramResult RunProgram(const ProgramRun& run) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal: boxes take their default answers
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int devnull = ::open("/dev/null", 0);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    if (!run.working_folder.empty() && chdir(run.working_folder.c_str()) != 0) _exit(127);
    if (!run.config_root.empty()) {
      setenv("XDG_CONFIG_HOME", (run.config_root + "/home").c_str(), 1);
      setenv("XDG_CONFIG_DIRS", (run.config_root + "/etc").c_str(), 1);
    }
    if (!run.temp_folder.empty()) setenv("TMPDIR", run.temp_folder.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.program.c_str()));
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(run.program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace test_support
