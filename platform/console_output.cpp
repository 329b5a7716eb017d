// Writing to standard output and standard error on POSIX.
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/file_calls.h"

namespace platform {
void ReportToStandardError(std::string_view what) {
  std::string line = program_invocation_short_name;
  line.append(": ").append(what).append("\n");
  WriteAllToFd(STDERR_FILENO, line.data(), line.size());
}

void StdoutConsole::WriteAll(const char* data, std::size_t size) {
  if (size == 0 || failed_) return;
  int error = 0;
  if (WriteAllToFd(STDOUT_FILENO, data, size, &error)) return;
  failed_ = true;
  // A reader that stopped reading (head, a closed pager) is no failure of ours.
  if (error != EPIPE)
    ReportToStandardError(std::string("cannot write to standard output: ") + std::strerror(error));
}

StdoutConsole::StdoutConsole() : is_terminal_(::isatty(STDOUT_FILENO) == 1) {}

StdoutConsole::~StdoutConsole() { Flush(); }

}  // namespace platform
