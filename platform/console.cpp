// Standard output writer. On a terminal each text is written and flushed at once; otherwise texts
// are gathered and written in large pieces (same bytes, same order), which matters when thousands
// of small pieces go to a pipe.
#include "platform/console.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/file_calls.h"

namespace platform {
namespace {

constexpr std::size_t kGatherLimit = 1 << 16;

void WriteToDescriptor(int fd, std::string_view text) {
  while (!text.empty()) {
    const long n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void ReportToStandardError(std::string_view what) {
  std::string line = program_invocation_short_name;
  line.append(": ").append(what).append("\n");
  WriteToDescriptor(STDERR_FILENO, line);
}

void StdoutConsole::WriteAll(const char* data, std::size_t size) {
  while (size > 0 && !failed_) {
    const long n = CurrentFileCalls().write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      // A reader that stopped reading (head, a closed pager) is no failure of ours.
      if (n < 0 && errno != EPIPE)
        ReportToStandardError(std::string("cannot write to standard output: ") +
                              std::strerror(errno));
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

StdoutConsole::StdoutConsole() : is_terminal_(::isatty(STDOUT_FILENO) == 1) {}

StdoutConsole::~StdoutConsole() { Flush(); }

void StdoutConsole::Write(std::string_view text) {
  if (failed_) return;
  if (is_terminal_) {
    WriteAll(text.data(), text.size());
    return;
  }
  if (pending_.size() + text.size() > kGatherLimit) {
    Flush();
    if (text.size() >= kGatherLimit) {
      WriteAll(text.data(), text.size());
      return;
    }
  }
  pending_.append(text);
}

void StdoutConsole::Flush() {
  if (pending_.empty()) return;
  WriteAll(pending_.data(), pending_.size());
  pending_.clear();
}

}  // namespace platform
