// fork + setsid + execve, with both output streams read through pipes. Everything the child needs
// is prepared before the fork, so the child calls nothing that could wait on a lock another
// thread of the test held at the fork.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifndef DOCSALV_BIN_DIR
#error DOCSALV_BIN_DIR must be defined
#endif

// Runs one child program to its end and returns what it wrote and how it finished. RunProgram
// turns the request into argument and environment arrays, forks, and lets the child rewire its
// streams and limits before execve. The parent then loops over both pipes until each is closed,
// checking the stop condition and the deadline on every turn. Reaping comes last, after the pipes
// are closed, and yields the exit status.
extern char** environ;

namespace test_support {
namespace {

// Copies the test's own environment, leaving out the variables the run sets itself, then appends
// the new values. Dropping the old entry first keeps a name from appearing twice, which would
// leave it to the program which value counts.
std::vector<std::string> ChildEnvironment(const ProgramRun& run) {
  std::vector<std::string> env;
  auto replaced = [&run](std::string_view entry) {
    // The '=' must follow the name directly: "TMPDIR=/x" matches TMPDIR, "TMPDIRS=/x" does not.
    // The size test keeps the index in range.
    auto named = [entry](std::string_view name) {
      return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
             entry[name.size()] == '=';
    };
    return (!run.config_root.empty() && (named("XDG_CONFIG_HOME") || named("XDG_CONFIG_DIRS"))) ||
           (!run.temp_folder.empty() && named("TMPDIR"));
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  if (!run.config_root.empty()) {
    env.push_back("XDG_CONFIG_HOME=" + run.config_root + "/home");
    env.push_back("XDG_CONFIG_DIRS=" + run.config_root + "/etc");
  }
  if (!run.temp_folder.empty()) env.push_back("TMPDIR=" + run.temp_folder);
  return env;
}

// The pointers borrow from `texts`, so the vector must outlive them and stay unchanged until
// execve. The closing null ends the array, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string BuiltFile(const std::string& name) { return std::string(DOCSALV_BIN_DIR) + "/" + name; }

ProgramResult RunProgram(const ProgramRun& run) {
  std::vector<std::string> arg_texts = {run.program};
  arg_texts.insert(arg_texts.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env_texts = ChildEnvironment(run);
  std::vector<char*> argv = Pointers(arg_texts);
  std::vector<char*> envp = Pointers(env_texts);
  const rlimit size_limit{static_cast<rlim_t>(run.file_size_limit),
                          static_cast<rlim_t>(run.file_size_limit)};

  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal: boxes take their default answers
    // The pipe ends are close-on-exec, but the copies dup2 makes are not, so the program keeps
    // just its standard streams.
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    // The default dispositions a script's shell would give.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // Soft and hard limit are equal, and execve passes them on to the program.
    if (run.file_size_limit > 0) setrlimit(RLIMIT_FSIZE, &size_limit);
    if (!run.working_folder.empty() && chdir(run.working_folder.c_str()) != 0) _exit(127);
    execve(run.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // End of file arrives only when no write end is open, so the parent must give up its own copies
  // or the loop would run until the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  char buffer[65536];
  bool terminated = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
  const bool ticking = static_cast<bool>(run.terminate_when);
  while (open_count > 0) {
    if (ticking && !terminated && run.terminate_when()) {
      // Held still first, and asked again: the signal must find the program in the state that
      // was seen, not a moment later on a loaded machine.
      kill(pid, SIGSTOP);
      int status = 0;
      if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status) && run.terminate_when()) {
        // A stopped process keeps SIGTERM pending until the SIGCONT below. If the second answer
        // was false, the program just resumes and is asked about again on the next turn.
        kill(pid, SIGTERM);
        terminated = true;
      }
      kill(pid, SIGCONT);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    // Polls every millisecond while a stop condition is pending, otherwise every 100 ms, which
    // still lets the deadline be noticed when the program is silent.
    const int ready = poll(fds, 2, ticking && !terminated ? 1 : 100);
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      // Never reads past the limit: with a limit of 10 and 4 bytes held, room is 6.
      const std::size_t room =
          i == 0 && run.stdout_limit > 0 ? run.stdout_limit - result.out.size() : sizeof buffer;
      ssize_t n = read(fds[i].fd, buffer, std::min(room, sizeof buffer));
      if (n > 0) (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      const bool reader_done =
          i == 0 && run.stdout_limit > 0 && result.out.size() >= run.stdout_limit;
      // Closing the read end at the limit makes the program's next write fail with SIGPIPE or
      // EPIPE. A negative fd makes poll skip the slot.
      if (n <= 0 || reader_done) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by SIGKILL, for example, gives 128 + 9 = 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace test_support
